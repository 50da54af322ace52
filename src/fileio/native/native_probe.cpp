#include "fileio/native/native_probe.h"

#include "fileio/native/codec/held_native_file.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/status.h"

int OzmProbeNativeReaderVersion(const char* fileName, OzmUserStream* stream, void* streamData,
                                const OzmHeldNativeFile* held)
{
    if (!fileName && !stream) return 0;
    OzmStatus scratch;
    const OzmIO::BinaryType widths[2] = {OzmIO::BinaryLarge, OzmIO::BinaryNormal};
    for (OzmIO::BinaryType width : widths)
    {
        OzmIO io(width, scratch);
        io.SetCacheSize(0);
        // Version 7 accepted; the mode changes nothing else an open does.
        io.SetVersion7Mode(true);
        if (fileName && held) held->LendTo(io, fileName);
        const bool opened = fileName ? io.OpenProject(fileName, nullptr, false, false)
                                     : io.OpenProjectOnStream(stream, streamData, nullptr, false, false);
        const int version = io.GetFileVersion();
        if (opened) io.CloseProject();
        const int major = version / 1000;
        // A file a reader below 7 takes is one the codec opens; 7 and 8
        // also when it refuses the version, which the reader then tells.
        if (opened && version >= 2000 && major <= 6) return major == 6 ? 6 : 5;
        if (opened || scratch.GetCode() == OzmStatus::eInvalidFileVersion) return major == 7 || major == 8 ? 7 : 0;
        // A quiet failure is a file of the other record width; any other
        // error (no such file, no native header) is final.
        if (scratch.Error()) return 0;
    }
    return 0;
}
