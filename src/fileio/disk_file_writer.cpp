/*
 * Holds one output file through CreateTextFile and CloseOutputFile; its name is set after a
 * successful create and cleared before closing.
 */
#include "fileio/disk_file_writer.h"

OzmDiskFileWriter::~OzmDiskFileWriter() = default;

bool OzmDiskFileWriter::FileCreate(const char* fileName)
{
    if (!CreateTextFile(mFile, fileName)) return false;
    mFileName = fileName;
    return true;
}

bool OzmDiskFileWriter::FileClose()
{
    mFileName = "";
    return CloseOutputFile(mFile);
}

bool OzmDiskFileWriter::IsFileOpen()
{
    return mFile.IsOpen();
}
