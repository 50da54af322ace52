#pragma once
// OzmDiskFileReader: the shell of a reader that keeps its file open for
// reading from FileOpen to FileClose, with the name it was opened by. The
// format reads mFile in ReadInto.

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/reader.h"

class OzmDiskFileReader : public OzmReader
{
public:
    using OzmReader::OzmReader;
    ~OzmDiskFileReader() override;

    using OzmReader::FileOpen;
    // Closes the file open before. eFailure "File not opened" when the file
    // cannot be opened.
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;

protected:
    OzmDiskFile mFile;
    OzmString mFileName;
};
