/*
 * Gathers what a native file tells of its takes before the import: the name, comment and two time
 * spans of each take, and which take is current. OzmReadTakeInfos walks the "Takes" field through
 * the caller's codec; when a take names a take file, an OzmTakeFile opens it with a second codec
 * over a disk file of its own, and the same field reader runs on that codec instead. The walk
 * moves the caller's codec along, so each field or block begun has to be ended before the next
 * take is looked for.
 */
#include "fileio/native/records/take_infos.h"

#include <cstring>

#include "base/path_utils.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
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

bool HasFolderPart(const char* name)
{
    return std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':');
}
}  // namespace

bool OzmTakeFile::Open(OzmIO& main, const char* storedName, OzmTakeFileFolder where)
{
    Close();
    OzmString folder;
    OzmString name;
    if (where == OzmTakeFileFolder::eMediaFolder)
    {
        folder = main.GetMediaFolder(false);
        // The side folder stands in for an empty media folder, and is asked for only when the main
        // file has a path.
        if (folder.IsEmpty() && *main.GetFullPath()) folder = main.GetSideFolder(false, ".ozd");
        name = OzmPathUtils::GetFileName(storedName, true);
        const char* base = name.Buffer();
        // Backslashes and a drive prefix are cut here by hand, so "C:\takes\walk.tak" and
        // "C:walk.tak" both come down to "walk.tak".
        if (const char* backslash = std::strrchr(base, '\\')) base = backslash + 1;
        if (((base[0] | 0x20) >= 'a' && (base[0] | 0x20) <= 'z') && base[1] == ':') base += 2;
        name = OzmString(base);
    }
    else
    {
        // Only a name of the file's own folder: anything naming another
        // folder is the main file's business.
        if (HasFolderPart(storedName) || !*main.GetFullPath()) return false;
        folder = OzmPathUtils::GetFolderName(main.GetFullPath());
        name = OzmString(storedName);
    }
    const char* base = name.Buffer();
    // A stored "C:" is empty by now, and "." and ".." name folders; each ends here with mIO still
    // null.
    if (folder.IsEmpty() || !*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) return false;
    OzmString native;
    OzmPlatformConfinedFolder confined;
    if (!OzmToNativePath(folder.Buffer(), native) || !confined.Open(native.Buffer())) return false;
    if (!mFile.Adopt(confined.OpenFile(base, false), OzmPathUtils::Bind(folder.Buffer(), base).Buffer(), 1))
        return false;
    OzmStatus status;
    mIO = OzmIO::Create(OzmIO::BinaryNormal, status);
    // The mode is handed over before the open; the layout follows only once the open has
    // succeeded.
    mIO->SetVersion7Mode(main.IsVersion7Mode());
    if (mIO->OpenAuxiliaryFileOnFile(&mFile, nullptr))
    {
        // A version-5 take file keeps the layout of the file naming it.
        mIO->SetLegacyLayout(main.IsLegacyLayout());
        return true;
    }
    Close();
    return false;
}

void OzmTakeFile::Close()
{
    if (mIO)
    {
        // The codec works on mFile, so it is closed and deleted before the file is. Clearing mIO
        // lets Close run again, as it does at the start of Open and in the destructor.
        mIO->CloseProject();
        delete mIO;
        mIO = nullptr;
    }
    mFile.Close();
}

// The blanks are replaced in place in the copy, before the extension is added; a null or empty
// take gives ".tak".
OzmString OzmTakeFileName(const char* take)
{
    OzmString name(take ? take : "");
    for (char* c = const_cast<char*>(name.Buffer()); *c; ++c)
        if (*c == ' ' || *c == '\t') *c = '_';
    name += ".tak";
    return name;
}

void OzmClearTakeInfos(OzmArray<OzmTakeInfo*>& takes)
{
    for (int i = 0; i < takes.GetCount(); ++i) delete takes.GetAt(i);
    takes.Clear();
}

void OzmReadTakeInfos(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes, OzmTakeFileFolder where)
{
    OzmClearTakeInfos(takes);
    OzmString current;
    // Emptied before the section is looked for, so that a file without "Takes" does not leave the
    // take of an earlier read in the option.
    if (settings) settings->SetStringProp(kCurrentTakeOption, current);
    if (!io.BeginFieldRead("Takes")) return;
    bool matched = false;
    if (io.BeginBlockRead())
    {
        current = io.ReadFieldString("Current", "");
        while (io.BeginFieldRead("Take"))
        {
            OzmTakeInfo* take = new OzmTakeInfo;
            take->mName = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
            if (io.BeginBlockRead())
            {
                if (io.BeginFieldRead("FileName"))
                {
                    OzmString stored(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "");
                    io.EndFieldRead();
                    OzmTakeFile file;
                    const bool fromFile = file.Open(io, stored.Buffer(), where);
                    if (fromFile) ReadTakeFields(*file.IO(), *take);
                    // When the take file does not open, the fields beside "FileName" are used from
                    // version 2000 on; in older files the take keeps its initial values.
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
    // With "Current" as "Run" and only "Walk" and "Jump" listed, the option becomes "Walk".
    if (!matched) current = takes.GetCount() > 0 ? takes.GetAt(0)->mName : OzmString();
    if (settings) settings->SetStringProp(kCurrentTakeOption, current);
}
