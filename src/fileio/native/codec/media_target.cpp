/*
 * Finds a free place for one media file and keeps what is needed to undo it. Place tries the
 * folder and then its numbered subfolders, creating the file or offering an existing one to Reuse.
 * It remembers the folder object that holds a created file, and Discard deletes the file by name
 * through that same object. Only the latest Place can be undone.
 */
#include "fileio/native/codec/media_target.h"

#include "base/name_set.h"
#include "base/path_utils.h"

bool OzmMediaTarget::Reuse(OzmDiskFile&)
{
    return false;
}

void OzmMediaTarget::Discard()
{
    mFile.Close();
    // mCreated is set only where Place made the file, so a reused file is closed but stays on
    // disk.
    if (mCreated && mHolder) mHolder->DeleteFile(mName.Buffer());
    mCreated = false;
    mHolder = nullptr;
    mPath.Clear();
}

OzmMediaTarget::EPlaced OzmMediaTarget::Place(const char* folder, const char* name, int tries, const OzmNameSet* taken)
{
    mFile.Close();
    mRoot.Close();
    mNumbered.Close();
    mHolder = nullptr;
    // Clearing this gives up a file from an earlier Place: it stays on disk and Discard can no
    // longer remove it.
    mCreated = false;
    mPath.Clear();
    mName = name ? name : "";
    OzmString native;
    if (!OzmPlatformIsPlainName(mName.Buffer()) || !OzmToNativePath(folder, native) || native.IsEmpty())
        return eRefused;
    // The folder itself is the caller's choice: made with its parents, and
    // reached even through links. Nothing below it is.
    if (!OzmPathUtils::Create(native.Buffer()) || !mRoot.Open(native.Buffer())) return eRefused;
    OzmString base(folder);
    if (base[int(base.GetLen()) - 1] != '/' && base[int(base.GetLen()) - 1] != '\\') base += '/';

    // tries counts the unnumbered folder too: 3 tries folder, folder/1 and folder/2, and 0 refuses
    // at once.
    for (int number = 0; number < tries; ++number)
    {
        const OzmPlatformConfinedFolder* holder = &mRoot;
        OzmString candidate = base;
        if (number > 0)
        {
            OzmString numbered;
            numbered += number;
            if (!mNumbered.OpenChild(mRoot, numbered.Buffer()))
            {
                // A link, a file or another user's folder there: the next
                // number. Nothing there: the folder takes no new entries.
                if (mRoot.HasEntry(numbered.Buffer())) continue;
                return eRefused;
            }
            holder = &mNumbered;
            candidate += numbered;
            candidate += '/';
        }
        candidate += mName;
        if (taken && taken->Find(candidate.Buffer())) continue;
        if (FILE* created = holder->CreateFile(mName.Buffer()))
        {
            mFile.Adopt(created, candidate.Buffer(), 3);
            mHolder = holder;
            mCreated = true;
            mPath = candidate;
            return eCreated;
        }
        // Creation failed though the name is free, so the folder takes no files and further
        // numbers are not tried.
        if (!holder->HasEntry(mName.Buffer())) return eRefused;
        if (FILE* existing = holder->OpenFile(mName.Buffer(), true))
        {
            OzmDiskFile reader;
            reader.Adopt(existing, candidate.Buffer(), 1);
            const bool reused = Reuse(reader);
            reader.Close();
            if (reused)
            {
                mPath = candidate;
                return eReused;
            }
        }
    }
    return eRefused;
}
