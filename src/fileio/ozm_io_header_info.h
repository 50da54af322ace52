#pragma once
// What a native file's header extension tells its reader: the current
// camera resolution, the file version, the creation time stamp, the
// creating software and a few flags.

#include "base/hook_new.h"
#include "base/local_time.h"
#include "base/ozm_string.h"
#include "fileio/io_default_render_resolution.h"

class OzmIO;  // bodies in fileio/native/codec/ozm_io_header.cpp

class OzmIOFileHeaderInfo : public OzmHookAllocated
{
public:
    OzmIOFileHeaderInfo() { Reset(); }
    virtual ~OzmIOFileHeaderInfo() = default;
    virtual void Reset();
    // Lets a subclass read further fields of the header extension; the
    // codec calls it last, and its answer is the read's.
    virtual bool ReadExtendedHeaderInformation(OzmIO* io);
    // Lets a subclass write further fields into the header extension; the
    // codec calls it last, inside the extension's block.
    virtual void WriteExtendedHeaderInformation(OzmIO* io);

    OzmIODefaultRenderResolution mDefaultRenderResolution;
    int mFileVersion;
    bool mCreationTimeStampPresent;
    OzmLocalTime mCreationTimeStamp;
    OzmString mCreator;
    bool mIOPlugin;
    bool mPLE;
    bool mBinary;
};
