#pragma once
// OzmMotionTextWriter: what the text motion writers (BVH, ASF, AMC) share:
// the open text file, creating and closing it, and the checks every Write
// starts with.

#include <memory>

#include "fileio/motion/motion_text_file.h"
#include "fileio/writer.h"

class OzmMotionFrameRate;
class OzmScene;

class OzmMotionTextWriter : public OzmWriter
{
public:
    OzmMotionTextWriter(OzmManager& manager, int pluginId, OzmStatus& status) : OzmWriter(manager, pluginId, status) {}
    ~OzmMotionTextWriter() override;

    using OzmWriter::FileCreate;
    // eFailure "Cannot open file "<name>" for writing" and the system's
    // reason when it cannot.
    bool FileCreate(const char* fileName) override;
    // Puts the file written in its target's place (see FinishFile); a
    // failure there sets "The file could not be written", the path and the
    // reason. Closing a closed file changes nothing (a finished export
    // keeps its status): true.
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    bool PreprocessScene(OzmScene&) override { return false; }
    bool PostprocessScene(OzmScene&) override { return false; }

protected:
    virtual OzmMotionTextFile* NewFile() = 0;
    // The export frame-rate record of the IO settings, or null.
    OzmMotionFrameRate* ExportRecord();
    // eFailure "Cannot write the file", then the path and the system's
    // reason when the file knows them.
    void ReportWriteFailure();

    std::unique_ptr<OzmMotionTextFile> mFile;
};
