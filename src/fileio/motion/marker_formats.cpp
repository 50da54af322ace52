/*
 * Each reader here pairs a format with its file class and sets the import options it needs; each
 * writer does the same for export, where it has options to set. OpenMarkerFile returns a file
 * already opened, or null, while NewMarkerFile returns one still to be opened. Options go into the
 * shared settings object, so whatever reads the settings afterwards sees them. C3D does more: its
 * reader shifts the start time by the file's time code, and its writer checks the frame range in
 * PreprocessScene.
 */
#include "fileio/motion/marker_formats.h"

#include <cmath>
#include <memory>

#include "fileio/io_settings.h"
#include "fileio/motion/c3d_file.h"
#include "fileio/motion/marker_text_files.h"
#include "objects/status.h"

namespace {
constexpr const char* kImport = "Import|AdvOptGrp|FileFormat|Motion_Base|";
constexpr const char* kExport = "Export|AdvOptGrp|FileFormat|Motion_Base|";

std::string Option(const char* prefix, const char* name)
{
    return std::string(prefix) + name;
}

void SetBools(OzmIOSettings* settings, const char* prefix, std::initializer_list<std::pair<const char*, bool>> values)
{
    if (!settings) return;
    for (const auto& [name, value] : values) settings->SetBoolProp(Option(prefix, name).c_str(), value);
}

template <class File>
OzmMarkerFile* NewFile(OzmIOSettings* settings)
{
    // Held as its concrete type until the settings are in: SetIOSettings is not virtual, and the
    // text files' own version hands the settings to both of their bases.
    File* file = new File();
    file->SetIOSettings(settings);
    return file;
}

template <class File>
OzmMarkerFile* OpenFile(const char* path, const char* mode, OzmIOSettings* settings)
{
    std::unique_ptr<OzmMarkerFile> file(NewFile<File>(settings));
    // A failed Open frees the file here, so the caller gets an open file or null.
    if (!file->Open(path, mode)) return nullptr;
    return file.release();
}
}  // namespace

OzmMarkerFile* OzmReaderMcdAoa::OpenMarkerFile(const char* path)
{
    return OpenFile<OzmAoaFile>(path, "r", GetIOSettings());
}

void OzmReaderMcdAoa::SetFormatReadOptions()
{
    // These files have no field for occlusion, so a marker at exactly (0, 0, 0) is taken as
    // occluded.
    SetBools(GetIOSettings(), kImport,
             {{"MotionAsOpticalSegments", true},
              {"MotionExactZeroAsOccluded", true},
              {"MotionSetOccludedToLastValidPos", true}});
}

OzmMarkerFile* OzmReaderTrc::OpenMarkerFile(const char* path)
{
    return OpenFile<OzmTrcFile>(path, "r", GetIOSettings());
}

void OzmReaderTrc::SetFormatReadOptions()
{
    // The exact-zero option is left alone: OzmTrcFile marks occlusion by empty fields and ignores
    // that flag.
    SetBools(GetIOSettings(), kImport, {{"MotionAsOpticalSegments", true}, {"MotionSetOccludedToLastValidPos", true}});
}

OzmMarkerFile* OzmReaderC3d::OpenMarkerFile(const char* path)
{
    return OpenFile<OzmC3dFile>(path, "rb", GetIOSettings());
}

void OzmReaderC3d::SetFormatReadOptions()
{
    OzmIOSettings* settings = GetIOSettings();
    SetBools(
        settings, kImport,
        {{"MotionAsOpticalSegments", true}, {"MotionSetOccludedToLastValidPos", true}, {"MotionActorPrefix", true}});
    if (!settings) return;
    settings->SetIntProp(Option(kImport, "MotionUpAxisUsedInFile").c_str(), 3);
    OzmTime code;
    // The time code is added to the value already set: 2 s with a time code of 10 s becomes 12 s.
    // A second call would add it again.
    if (!mFile || !static_cast<OzmC3dFile*>(mFile.get())->ReadTimeCode(code)) return;
    const std::string start = Option(kImport, "MotionStart");
    settings->SetTimeProp(start.c_str(), code + settings->GetTimeProp(start.c_str(), OzmTime()));
}

OzmMarkerFile* OzmWriterMcdAoa::NewMarkerFile()
{
    return NewFile<OzmAoaFile>(GetIOSettings());
}

OzmMarkerFile* OzmWriterTrc::NewMarkerFile()
{
    return NewFile<OzmTrcFile>(GetIOSettings());
}

void OzmWriterTrc::SetFormatWriteOptions()
{
    SetBools(GetIOSettings(), kExport, {{"MotionGapsAsValidData", false}, {"MotionFromGlobalPosition", false}});
}

OzmMarkerFile* OzmWriterC3d::NewMarkerFile()
{
    return NewFile<OzmC3dFile>(GetIOSettings());
}

void OzmWriterC3d::SetFormatWriteOptions()
{
    SetBools(GetIOSettings(), kExport,
             {{"MotionGapsAsValidData", false}, {"MotionC3DRealFormat", true}, {"MotionFromGlobalPosition", false}});
}

bool OzmWriterC3d::PreprocessScene(OzmScene&)
{
    OzmIOSettings* settings = GetIOSettings();
    const int frames = settings ? settings->GetIntProp(Option(kExport, "MotionFrameCount").c_str(), 0) : 0;
    const double rate = settings ? settings->GetDoubleProp(Option(kExport, "MotionFrameRate").c_str(), 0.0) : 0.0;
    const OzmTime start =
        settings ? settings->GetTimeProp(Option(kExport, "MotionStart").c_str(), OzmTime()) : OzmTime();
    // The last frame is first + frames - 1, summed in 64 bits: 65535 with one frame passes, with
    // two it gives 65536 and is refused. Without settings the count, rate and start are all zero.
    const OzmInt64 first = OzmC3dFile::FirstFrame(start, rate);
    // No frame is an empty range: the write goes on and warns of it.
    if (frames >= 0 && first >= 0 && first <= 65535 && first + frames - 1 <= 65535) return true;
    GetStatus().SetCode(OzmStatus::eFailure, "Vicon C3D only support frame range [0, 65536]");
    return false;
}
