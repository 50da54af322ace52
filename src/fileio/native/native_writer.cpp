/*
 * Carries an output file from creation to close, with the derived class's Create making the codec.
 * FileClose decides the outcome: it either resets the codec to drop the output or closes the
 * project to complete it, and deletes the codec both ways.
 */
#include "fileio/native/native_writer.h"

#include "fileio/native/codec/ozm_io.h"
#include "objects/status.h"

OzmNativeWriter::OzmNativeWriter(OzmManager& manager, int mode, int fileVersion, int pluginId, OzmStatus& status)
    : OzmWriter(manager, pluginId, status), mMode(mode), mFileVersion(fileVersion)
{}

OzmNativeWriter::~OzmNativeWriter()
{
    if (mIO) FileClose();
}

bool OzmNativeWriter::FileCreate(const char* fileName)
{
    return Create(fileName, nullptr, nullptr);
}

bool OzmNativeWriter::FileCreate(OzmUserStream* stream, void* streamData)
{
    return Create(nullptr, stream, streamData);
}

bool OzmNativeWriter::FileClose()
{
    if (!mIO)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    bool result = false;
    // The result stays false on this path, so a dropped file reaches the caller as a failed close.
    if (mWriteFailed || !KeepsOutput())
    {
        // Drops the file being written: the target keeps what it held.
        mIO->Reset();
    }
    else
    {
        if (!mStarted)
        {
            // Nothing was written: the file still gets its header.
            OzmIOFileHeaderInfo header;
            header.mFileVersion = mFileVersion;
            mStarted = true;
            mIO->StartFile(&header);
        }
        // CloseProject runs first in any case; an error already in the status then makes the
        // answer false even when the close itself went well.
        result = mIO->CloseProject() && !GetStatus().Error();
    }
    delete mIO;
    mIO = nullptr;
    return result;
}

bool OzmNativeWriter::IsFileOpen()
{
    return mIO != nullptr;
}

void OzmNativeWriter::SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback)
{
    if (mIO) mIO->SetEmbeddedFileCallback(callback);
}
