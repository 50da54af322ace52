/*
 * Keeps at most one file open for reading, and reports a failed open through the status.
 */
#include "fileio/disk_file_reader.h"

#include "objects/status.h"

OzmDiskFileReader::~OzmDiskFileReader()
{
    mFile.Close();
}

bool OzmDiskFileReader::FileOpen(const char* fileName)
{
    mFile.Close();
    // By now the earlier file is closed, even if this open fails; mFileName changes only on
    // success.
    if (!fileName || !mFile.Open(fileName, 1, true))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFileName = fileName;
    return true;
}

bool OzmDiskFileReader::FileClose()
{
    return mFile.Close();
}

bool OzmDiskFileReader::IsFileOpen()
{
    return mFile.IsOpen();
}
