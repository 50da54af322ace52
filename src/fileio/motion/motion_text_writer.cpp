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
    bool closed = true;
    if (!KeepsOutput())
        mFile->Close();
    else if (!(closed = mFile->Commit()) && !GetStatus().Error())
        ReportFileFailure("The file could not be written", mFile->DescribeFailure());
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

OzmScene* OzmMotionTextWriter::CheckWrite(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return nullptr;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
        return nullptr;
    }
    PreprocessScene(*scene);
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return nullptr;
    }
    return scene;
}
