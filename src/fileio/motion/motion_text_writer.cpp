#include "fileio/motion/motion_text_writer.h"

#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

OzmMotionTextWriter::~OzmMotionTextWriter()
{
    FileClose();
}

bool OzmMotionTextWriter::FileCreate(const char* fileName)
{
    FileClose();
    std::unique_ptr<OzmMotionTextFile> file(NewFile());
    file->SetIOSettings(GetIOSettings());
    if (!fileName || !file->Open(fileName, "w"))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Cannot open file \"%s\" for writing", fileName ? fileName : "");
        return false;
    }
    mFile = std::move(file);
    return true;
}

bool OzmMotionTextWriter::FileClose()
{
    if (!mFile) return true;
    const bool closed = mFile->Close();
    mFile.reset();
    return closed;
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
