/*
 * Lists the takes of a native file ahead of the import and finds the current one. OzmReadTakeInfos
 * walks the "Takes" field and fills one OzmTakeInfo per entry, either from the entry's block or
 * from the take file it names. Such a file is opened by constructing an OzmTakeFile, whose IO() is
 * null on any failure, and closed when that object goes out of scope. The finished takes belong to
 * the array until OzmClearTakeInfos deletes them.
 */
#include "fileio/native/take_list.h"

#include <cstring>

#include "base/disk_file.h"
#include "base/path_utils.h"
#include "fileio/io_settings.h"
#include "fileio/native/ozm_io.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "platform/confined_folder.h"

namespace {
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name";

// The comment and both spans from the current block.
void ReadTakeFields(OzmIO& io, OzmTakeInfo& take)
{
    take.mDescription = io.ReadFieldString("Comments", "");
    take.mLocalTimeSpan = io.ReadFieldTimeSpan("LocalTime");
    take.mReferenceTimeSpan = io.ReadFieldTimeSpan("ReferenceTime");
}

// A take file keeps its fields at its top block.
bool ReadTakeFile(OzmIO& io, const char* storedName, OzmTakeInfo& take, OzmTakeFileFolder folder)
{
    OzmTakeFile file(io, storedName, folder);
    if (!file.IO()) return false;
    ReadTakeFields(*file.IO(), take);
    return true;
}
}  // namespace

OzmTakeFile::OzmTakeFile(OzmIO& io, const char* storedName, OzmTakeFileFolder where)
{
    OzmString folder;
    if (where == OzmTakeFileFolder::eMediaFolder)
    {
        folder = io.GetMediaFolder(false);
        if (folder.IsEmpty() && *io.GetFullPath()) folder = io.GetSideFolder(false, ".ozd");
    }
    else if (*io.GetFullPath())
        folder = OzmPathUtils::GetFolderName(io.GetFullPath());
    // Reached with an empty folder when, for example, the file read has no path and no media
    // folder is set.
    if (folder.IsEmpty()) return;
    OzmString name = OzmPathUtils::GetFileName(storedName, true);
    const char* base = name.Buffer();
    if (const char* backslash = std::strrchr(base, '\\')) base = backslash + 1;
    // Drops a drive prefix left on the last component, so "C:walk.tak" becomes "walk.tak"; "C:"
    // alone becomes empty and is refused by the next test.
    if (((base[0] | 0x20) >= 'a' && (base[0] | 0x20) <= 'z') && base[1] == ':') base += 2;
    if (!*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) return;
    // Opened inside the folder without following a link: a link planted
    // at the name does not make another file the take's.
    OzmString native;
    OzmPlatformConfinedFolder confined;
    if (!OzmToNativePath(folder.Buffer(), native) || !confined.Open(native.Buffer())) return;
    if (!mFile.Adopt(confined.OpenFile(base, false), OzmPathUtils::Bind(folder.Buffer(), base).Buffer(), 1)) return;
    // The codec is given the status that is a member beside it, so the status lasts as long as the
    // codec does.
    mIO = OzmIO::Create(OzmIO::BinaryNormal, mStatus);
    mIO->SetVersion7Mode(io.IsVersion7Mode());
    if (mIO->OpenAuxiliaryFileOnFile(&mFile, nullptr))
    {
        mIO->SetLegacyLayout(io.IsLegacyLayout());
        return;
    }
    // A failed open must leave mIO null, since both the callers and the destructor take a codec
    // that is set for an open file.
    delete mIO;
    mIO = nullptr;
}

OzmTakeFile::~OzmTakeFile()
{
    if (!mIO) return;
    // Runs before the members are destroyed, so the codec is gone before the status and the disk
    // file it was given.
    mIO->CloseProject();
    delete mIO;
}

void OzmClearTakeInfos(OzmArray<OzmTakeInfo*>& takes)
{
    for (int i = 0; i < takes.GetCount(); ++i) delete takes.GetAt(i);
    takes.Clear();
}

void OzmReadTakeInfos(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes, OzmTakeFileFolder folder)
{
    OzmClearTakeInfos(takes);
    OzmString current;
    // The option is cleared at once, so the early return below leaves it empty rather than naming
    // a take of another file.
    if (settings) settings->SetStringProp(kCurrentTakeOption, current);
    if (!io.BeginFieldRead("Takes")) return;
    bool matched = false;
    if (io.BeginBlockRead())
    {
        current = io.ReadFieldString("Current", "");
        while (io.BeginFieldRead("Take"))
        {
            OzmTakeInfo* take = new OzmTakeInfo;
            take->mName = io.ReadValueString();
            if (io.BeginBlockRead())
            {
                bool fromFile = false;
                if (io.BeginFieldRead("FileName"))
                {
                    OzmString stored(io.ReadValueString());
                    // Ended before the take file is tried, so that the codec is back in the take's
                    // block if the fields there have to be read.
                    io.EndFieldRead();
                    fromFile = ReadTakeFile(io, stored.Buffer(), *take, folder);
                    // Only files of version 2000 or later fall back on their own fields here; for
                    // older ones the take keeps its name and initial values.
                    if (!fromFile && io.IsVersion2000OrLater()) ReadTakeFields(io, *take);
                }
                else
                    ReadTakeFields(io, *take);
                io.EndBlockRead();
            }
            take->mImportName = take->mName;
            takes.Add(take);
            if (take->mName == current) matched = true;
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
    // A "Current" that matches no listed take is dropped for the first one: "Run" with takes
    // "Walk" and "Jump" gives "Walk".
    if (!matched) current = takes.GetCount() > 0 ? takes.GetAt(0)->mName : OzmString();
    if (settings) settings->SetStringProp(kCurrentTakeOption, current);
}
