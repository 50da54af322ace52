// The file formats the SDK brings, one row each, in registration order: the
// registry names no format itself.

#include "fileio/3ds/reader_3ds.h"
#include "fileio/alembic/alembic_reader.h"
#include "fileio/collada/collada_reader.h"
#include "fileio/collada/collada_writer.h"
#include "fileio/dxf/dxf_reader.h"
#include "fileio/dxf/dxf_writer.h"
#include "fileio/importer.h"
#include "fileio/io_option_builders.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/motion/asf_amc_readers.h"
#include "fileio/motion/asf_amc_writers.h"
#include "fileio/motion/bvh_reader.h"
#include "fileio/motion/bvh_writer.h"
#include "fileio/motion/htr_reader.h"
#include "fileio/motion/htr_writer.h"
#include "fileio/motion/marker_formats.h"
#include "fileio/native/v5/ozm5_formats.h"
#include "fileio/native/v6/ozm6_formats.h"
#include "fileio/native/v7/ozm7_formats.h"
#include "fileio/obj/obj_reader.h"
#include "fileio/obj/obj_writer.h"
#include "fileio/zip/zip_reader.h"

namespace {
// The native reader: the file's major version picks the reader, versions 5
// and 6 first; every other file goes to the version-7 reader, which refuses
// what it cannot read.
OzmReader* OzmCreateNativeReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId)
{
    if (!importer) return nullptr;
    if (OzmReader* reader = OzmProbeOzm5Reader(manager, *importer, formatId)) return reader;
    if (OzmReader* reader = OzmProbeOzm6Reader(manager, *importer, formatId)) return reader;
    return OzmCreateOzm7Reader(manager, importer, subFormat, formatId);
}

// The options of these formats (FillObjReaderIOSettings and the rest) are
// part of every settings tree already (see OzmIOSettings::BuildTree): they
// have no option builder here, or their options would be added twice.
// clang-format off
constexpr OzmBuiltInFormat kFormats[] = {
    // reader                   reader information    writer                 writer information  options
    {&OzmCreateNativeReader, &OzmNativeReaderInfo, &OzmCreateOzm7Writer, &OzmOzm7WriterInfo, nullptr},
    // Version 6: written only here (writer ids 3 to 5); the native reader reads it.
    {nullptr,                nullptr,              &OzmCreateOzm6Writer, &OzmOzm6WriterInfo, nullptr},
    // "dae": its options builder adds nothing.
    {&OzmCreateColladaReader, &OzmColladaReaderInfo, &OzmCreateColladaWriter, &OzmColladaWriterInfo, nullptr},
    {&OzmCreateObjReader,    &OzmObjReaderInfo,    &OzmCreateObjWriter,  &OzmObjWriterInfo,  nullptr},
    // "abc": read only; no options.
    {&OzmCreateAlembicReader, &OzmAlembicReaderInfo, nullptr, nullptr, nullptr},
    // Acclaim skeletons and motions.
    {&OzmCreateAsfReader,    &OzmAsfReaderInfo,    &OzmCreateAsfWriter,  &OzmAsfWriterInfo,  nullptr},
    {&OzmCreateAmcReader,    &OzmAmcReaderInfo,    &OzmCreateAmcWriter,  &OzmAmcWriterInfo,  nullptr},
    {&OzmCreateBvhReader,    &OzmBvhReaderInfo,    &OzmCreateBvhWriter,  &OzmBvhWriterInfo,  nullptr},
    // "htr": its options are in every tree.
    {&OzmCreateHtrReader,    &OzmHtrReaderInfo,    &OzmCreateHtrWriter,  &OzmHtrWriterInfo,  nullptr},
    // "dxf": reader and writer take different options, so a row each; their
    // builders only reset what the tree already holds.
    {&OzmCreateDxfReader,    &OzmDxfReaderInfo,    nullptr,              nullptr,            &FillDxfReaderIOSettings},
    {nullptr,                nullptr,              &OzmCreateDxfWriter,  &OzmDxfWriterInfo,  &FillDxfWriterIOSettings},
    // "3ds": read only; its builder only resets what the tree already holds.
    {&OzmCreate3dsReader,    &Ozm3dsReaderInfo,    nullptr,              nullptr,            &Fill3dsReaderIOSettings},
    // Optical markers; the "Motion_Base" and TRC groups are in every tree.
    {&OzmCreateTrcReader,    &OzmTrcIOInfo,        &OzmCreateTrcWriter,  &OzmTrcIOInfo,      nullptr},
    {&OzmCreateC3dReader,    &OzmC3dIOInfo,        &OzmCreateC3dWriter,  &OzmC3dIOInfo,      nullptr},
    {&OzmCreateAoaReader,    &OzmAoaIOInfo,        &OzmCreateAoaWriter,  &OzmAoaIOInfo,      nullptr},
    {&OzmCreateMcdReader,    &OzmMcdIOInfo,        &OzmCreateMcdWriter,  &OzmMcdIOInfo,      nullptr},
    // "zip": read only, no options; the content goes to its own reader.
    {&OzmCreateZipReader,    &OzmZipReaderInfo,    nullptr,              nullptr,            nullptr},
};
// clang-format on
}  // namespace

const OzmBuiltInFormat* OzmGetBuiltInFormats(int* count)
{
    if (count) *count = int(sizeof(kFormats) / sizeof(kFormats[0]));
    return kFormats;
}
