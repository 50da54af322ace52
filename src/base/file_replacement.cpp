#include "base/file_replacement.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "base/path_utils.h"
#include "platform/file_ops.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace {
// Room for the name of our file beside the target's: ".", the target's
// name cut to this, "." and six random characters stay within the 255
// bytes a name may hold.
constexpr size_t kNameRoom = 200;
}  // namespace

OzmFileReplacement::~OzmFileReplacement()
{
    Remove();
}

void OzmFileReplacement::Remove()
{
    if (mStaged.IsEmpty()) return;
    OzmPlatformDeleteFile(mStaged.Buffer());
    mStaged.Clear();
}

void OzmFileReplacement::Fail(int error, FILE* file)
{
    // The first failure is the one the others follow from.
    if (mError != 0) return;
    mError = error ? error : EIO;
    OzmPlatformFileInfo info;
    if (file && OzmPlatformGetOpenFileInfo(file, info)) mReached = info.size;
}

FILE* OzmFileReplacement::Begin(const char* target, const char* modeText, bool replace)
{
    Remove();
    mTarget = target ? target : "";
    mError = 0;
    mReached = -1;
    mReplace = replace;
    if (!OzmToNativePath(target, mNativeTarget) || mNativeTarget.IsEmpty())
    {
        Fail(ENOENT, nullptr);
        return nullptr;
    }
    const char* path = mNativeTarget.Buffer();
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // "folder/" names no file: what it names is the folder.
    int error = *name ? OzmPlatformCheckStagingTarget(path) : EISDIR;
    if (error != 0)
    {
        Fail(error, nullptr);
        return nullptr;
    }
    OzmString staged = slash ? OzmString(path, size_t(slash - path) + 1) : OzmString("./");
    staged += '.';
    const size_t length = std::strlen(name);
    staged.Append(name, length < kNameRoom ? length : kNameRoom);
    staged += ".XXXXXX";
    FILE* file = nullptr;
    error = OzmPlatformCreateStagedFile(staged.Buffer(), modeText, &file);
    if (error != 0)
    {
        Fail(error, nullptr);
        return nullptr;
    }
    mStaged = staged;
    return file;
}

bool OzmFileReplacement::BeginNamed(const char* target, bool replace)
{
    FILE* file = Begin(target, "wb", replace);
    if (!file) return false;
    if (std::fclose(file) == 0) return true;
    Fail(errno, nullptr);
    Remove();
    return false;
}

void OzmFileReplacement::NoteWriteFailure(FILE* file, int error)
{
    Fail(error, file);
}

bool OzmFileReplacement::Commit(FILE* file)
{
    if (mStaged.IsEmpty())
    {
        if (file) std::fclose(file);
        return false;
    }
    if (file)
    {
        if (!Failed() && std::fflush(file) != 0) Fail(errno, file);
        // A write that failed behind our back (a character put straight on
        // the stream) leaves the stream's error mark.
        if (!Failed() && std::ferror(file)) Fail(EIO, file);
    }
    // The new file reads as the old one did, or as a new file would; a
    // system that keeps no permissions leaves ours.
    if (!Failed()) OzmPlatformTakeTargetPermissions(file, mStaged.Buffer(), mNativeTarget.Buffer());
    errno = 0;
    if (file && std::fclose(file) != 0) Fail(errno, nullptr);
    if (!Failed())
    {
        const int error = OzmPlatformPutStagedFile(mStaged.Buffer(), mNativeTarget.Buffer(), mReplace);
        if (error != 0) Fail(error, nullptr);
    }
    if (Failed())
    {
        Remove();
        return false;
    }
    mStaged.Clear();
    return true;
}

void OzmFileReplacement::Abandon(FILE* file)
{
    if (file) std::fclose(file);
    Remove();
}

OzmString OzmFileReplacement::GetReason() const
{
    if (mError == 0) return OzmString();
    OzmString reason;
    if (mReached >= 0)
    {
        char place[48];
        std::snprintf(place, sizeof(place), "byte %" PRId64 ": ", int64_t(mReached));
        reason = place;
    }
    if (mError == kOzmPlatformNotRegular)
        reason += "not a regular file";
    else
    {
        char text[256];
        OzmPlatformErrorText(mError, text, sizeof(text));
        reason += text;
    }
    return reason;
}

OzmString OzmFileReplacement::Describe() const
{
    if (mError == 0) return OzmString();
    return mTarget + ": " + GetReason();
}
