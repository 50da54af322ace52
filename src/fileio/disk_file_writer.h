#pragma once
// OzmDiskFileWriter: the shell of a writer whose output is one file written
// beside its target, which takes the target's place when FileClose ends a
// whole write (see OzmWriter::FinishFile). The format writes mFile in
// WriteFrom.

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/writer.h"

class OzmDiskFileWriter : public OzmWriter
{
public:
    using OzmWriter::OzmWriter;
    ~OzmDiskFileWriter() override;

    using OzmWriter::FileCreate;
    // Makes the file's folder first; eFailure "File not opened", the path
    // and the system's reason when the file cannot be made.
    bool FileCreate(const char* fileName) override;
    // Commits the file, or drops it within FinishFile(false); a failed
    // commit sets "The file could not be written", the path and the reason.
    bool FileClose() override;
    bool IsFileOpen() override;

protected:
    OzmDiskFile mFile;
    OzmString mFileName;
};
