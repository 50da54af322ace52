// Path arithmetic on hostile texts. Only the text functions run here: the
// ones that create, list or delete folders never see fuzzed paths.

#include <cstring>
#include <string>

#include "base/path_utils.h"
#include "fuzz_input.h"

namespace {
bool IsPlainAbsolute(const std::string& path)
{
    // Local absolute paths without the forms kept as foreign text.
    return !path.empty() && path[0] == '/' && path.find('\\') == std::string::npos;
}

void CheckClean(const char* path)
{
    OzmString cleaned = OzmPathUtils::Clean(path);
    OZM_FUZZ_CHECK(OzmPathUtils::Clean(cleaned) == cleaned, path);
}

// A relative path from a folder to a target leads back to the target.
void CheckRelative(const std::string& folder, const std::string& target)
{
    if (!IsPlainAbsolute(folder) || !IsPlainAbsolute(target)) return;
    OzmString base = OzmPathUtils::Clean(folder.c_str());
    OzmString expected = OzmPathUtils::Clean(target.c_str());
    if (base.IsEmpty() || expected.IsEmpty()) return;  // climbed above the root
    if (base != "/") base += "/";
    OzmString relative = OzmPathUtils::GetRelativePath(base, target.c_str());
    OzmString back =
        OzmPathUtils::IsRelative(relative) ? OzmPathUtils::Bind(base, relative, true) : OzmPathUtils::Clean(relative);
    OZM_FUZZ_CHECK(OzmPathUtils::Clean(back) == expected, (folder + " | " + target).c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    OzmFuzzInput in(data, size);
    const uint8_t flags = in.TakeByte();
    const std::string a = in.TakeText();
    const std::string b = in.TakeText();

    const char* pa = (flags & 1) ? nullptr : a.c_str();
    const char* pb = (flags & 2) ? nullptr : b.c_str();

    OzmPathUtils::IsRelative(pa);
    if (pa) CheckClean(pa);
    OzmPathUtils::Clean(pa);
    OzmPathUtils::Bind(pa, pb, (flags & 4) != 0);
    OzmPathUtils::Resolve(pa);
    OzmPathUtils::GetFolderName(pa);
    OzmPathUtils::GetFileName(pa, true);
    OzmPathUtils::GetFileName(pa, false);
    OzmPathUtils::GetExtensionName(pa);
    OzmPathUtils::ChangeExtension(pa, pb);
    OzmPathUtils::GetRelativePath(pa, pb);
    OzmPathUtils::GetRelativeFilePath(pa, pb);
    CheckRelative(a, b);
    return 0;
}
