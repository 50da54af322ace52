// The file formats the SDK brings, one row each, in registration order: the
// registry names no format itself.

#include "fileio/collada/collada_reader.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/native/v7/ozm7_formats.h"

namespace {
// The native formats' options are part of every settings tree already (see
// OzmIOSettings::BuildTree): they have no option builder here, or their
// options would be added twice.
// clang-format off
constexpr OzmBuiltInFormat kFormats[] = {
    // reader                   reader information    writer                 writer information  options
    {&OzmCreateNativeReader, &OzmNativeReaderInfo, &OzmCreateOzm7Writer, &OzmOzm7WriterInfo, nullptr},
    // "dae": read only here; its options builder adds nothing.
    {&OzmCreateColladaReader, &OzmColladaReaderInfo, nullptr, nullptr, nullptr},
};
// clang-format on
}  // namespace

const OzmBuiltInFormat* OzmGetBuiltInFormats(int* count)
{
    if (count) *count = int(sizeof(kFormats) / sizeof(kFormats[0]));
    return kFormats;
}
