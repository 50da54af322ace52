// Names from outside: the name space splits into segments that join back to
// it, and copies and assignments keep the texts they promise.

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/name_handler.h"
#include "fuzz_input.h"
#include "support/counting_hooks.h"

namespace {

void CheckSplit(const OzmNameHandler& names, char separator)
{
    OzmArray<OzmString*>* segments;
    {
        // The cost of a split grows with the name space, not its square.
        OzmByteCountingHooks hooks;
        segments = names.GetNameSpaceArray(separator);
        OZM_FUZZ_CHECK(OzmByteCountingHooks::Bytes() <= 256 + 64 * std::strlen(names.GetNameSpace()), "split cost");
    }
    OZM_FUZZ_CHECK(segments != nullptr, "no array");
    // Last segment first: joined in reverse they give the name space again.
    std::string joined;
    for (int i = segments->GetCount() - 1; i >= 0; --i)
    {
        joined += segments->GetAt(i)->Buffer();
        if (i > 0) joined += separator;
    }
    OZM_FUZZ_CHECK(joined == names.GetNameSpace(), names.GetNameSpace());
    if (names.GetNameSpace()[0] == 0) OZM_FUZZ_CHECK(segments->GetCount() == 0, "segments of nothing");
    for (int i = 0; i < segments->GetCount(); ++i) OzmHookDelete(segments->GetAt(i));
    OzmHookDelete(segments);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    OzmFuzzInput in(data, size);
    const uint8_t flags = in.TakeByte();
    const char separator = char(in.TakeByte());
    const std::string initial = in.TakeText();
    const std::string current = in.TakeText();
    const std::string parent = in.TakeText();
    const std::string nameSpace = in.TakeText();

    OzmNameHandler names((flags & 1) ? nullptr : initial.c_str());
    names.SetCurrentName((flags & 2) ? nullptr : current.c_str());
    names.SetParentName((flags & 4) ? nullptr : parent.c_str());
    names.SetNameSpace((flags & 8) ? nullptr : nameSpace.c_str());
    OZM_FUZZ_CHECK(names.IsRenamed() == (std::strcmp(names.GetInitialName(), names.GetCurrentName()) != 0), "renamed");
    CheckSplit(names, separator);
    CheckSplit(names, ':');

    OzmNameHandler copy(names);
    OZM_FUZZ_CHECK(std::strcmp(copy.GetCurrentName(), names.GetCurrentName()) == 0 && copy.GetNameSpace()[0] == 0 &&
                       copy.GetParentName()[0] == 0,
                   "copy");
    copy = names;
    OZM_FUZZ_CHECK(std::strcmp(copy.GetNameSpace(), names.GetNameSpace()) == 0, "assignment");
    // Names given from the handler's own texts.
    names.SetCurrentName(names.GetCurrentName() + std::strlen(names.GetCurrentName()) / 2);
    names.SetInitialName(names.GetCurrentName());
    OZM_FUZZ_CHECK(!names.IsRenamed(), "renamed after setting both");
    return 0;
}
