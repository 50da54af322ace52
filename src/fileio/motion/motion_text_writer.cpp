/*
 * Creates the output file of a text motion export and ends it when the export is over. FileCreate
 * makes the format's file through NewFile and keeps it in mFile, which the format's writer prints
 * through; FileClose hands it to EndOutputFile and lets it go.
 */
#include "fileio/motion/motion_text_writer.h"

#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

// A file still open when the writer goes is dropped with it.
OzmMotionTextWriter::~OzmMotionTextWriter() = default;

bool OzmMotionTextWriter::FileCreate(const char* fileName)
{
    if (mFile) mFile->Close();
    mFile.reset();
    std::unique_ptr<OzmMotionTextFile> file(NewFile());
    file->SetIOSettings(GetIOSettings());
    if (!fileName || !file->Open(fileName, "w"))
    {
        // Taken before the return destroys the local file, which holds the reason.
        const OzmString reason = file->GetFailureReason();
        GetStatus().SetCode(OzmStatus::eFailure, "Cannot open file \"%s\" for writing%s%s", fileName ? fileName : "",
                            reason.IsEmpty() ? "" : ": ", reason.Buffer());
        return false;
    }
    mFile = std::move(file);
    return true;
}

bool OzmMotionTextWriter::FileClose()
{
    if (!mFile) return true;
    const bool closed = EndOutputFile(*mFile);
    // Released even when ending it failed, so a second FileClose returns true.
    mFile.reset();
    return closed;
}

void OzmMotionTextWriter::ReportWriteFailure()
{
    ReportFileFailure("Cannot write the file", mFile ? mFile->DescribeFailure() : OzmString());
}

OzmMotionFrameRate* OzmMotionTextWriter::ExportRecord()
{
    OzmIOSettings* settings = GetIOSettings();
    return settings ? &settings->mExportMotion : nullptr;
}
