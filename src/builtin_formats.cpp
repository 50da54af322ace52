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
// The native reader: the file's major version picks the reader, tried as
// version 5, 6, then 7 (which takes 7 and 8). A file none of them opens (a
// missing one, another format, a later version) gets no reader, so the
// importer reports that no reader can process it. An importer with neither
// a file name nor a stream gets the version-7 reader unprobed.
OzmReader* OzmCreateNativeReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId)
{
    if (!importer) return nullptr;
    if (!importer->GetStream() && importer->OzmIOBase::GetFileName().IsEmpty())
        return OzmCreateOzm7Reader(manager, importer, subFormat, formatId);
    if (OzmReader* reader = OzmProbeOzm5Reader(manager, *importer, formatId)) return reader;
    if (OzmReader* reader = OzmProbeOzm6Reader(manager, *importer, formatId)) return reader;
    return OzmProbeOzm7Reader(manager, *importer, formatId);
}

// Rows in the order the registry numbers them and a settings tree lists
// their options: readers ozm, dxf, obj, 3ds, dae, abc, bvh, htr, trc, asf,
// amc, c3d, aoa, mcd, zip; writers ozm (version 7, then 6), dxf, obj, dae,
// bvh, htr, trc, asf, amc, c3d, aoa, mcd. The native and motion base
// builders build their group once per tree, so formats sharing it may all
// name them.
// clang-format off
constexpr OzmBuiltInFormat kFormats[] = {
    // reader                    reader information     reader options
    //   writer                  writer information     writer options
    {&OzmCreateNativeReader,     &OzmNativeReaderInfo,  &FillOzmReaderIOSettings,
       &OzmCreateOzm7Writer,     &OzmOzm7WriterInfo,    &FillOzmWriterIOSettings},
    // Version 6: written only here (writer ids 3 to 5); the native reader reads it.
    {nullptr,                    nullptr,               nullptr,
       &OzmCreateOzm6Writer,     &OzmOzm6WriterInfo,    &FillOzmWriterIOSettings},
    {&OzmCreateDxfReader,        &OzmDxfReaderInfo,     &FillDxfReaderIOSettings,
       &OzmCreateDxfWriter,      &OzmDxfWriterInfo,     &FillDxfWriterIOSettings},
    {&OzmCreateObjReader,        &OzmObjReaderInfo,     &FillObjReaderIOSettings,
       &OzmCreateObjWriter,      &OzmObjWriterInfo,     &FillObjWriterIOSettings},
    // "3ds": read only.
    {&OzmCreate3dsReader,        &Ozm3dsReaderInfo,     &Fill3dsReaderIOSettings,
       nullptr,                  nullptr,               nullptr},
    // "dae": the reader has no options.
    {&OzmCreateColladaReader,    &OzmColladaReaderInfo, nullptr,
       &OzmCreateColladaWriter,  &OzmColladaWriterInfo, &FillColladaWriterIOSettings},
    // "abc": read only, no options.
    {&OzmCreateAlembicReader,    &OzmAlembicReaderInfo, nullptr,
       nullptr,                  nullptr,               nullptr},
    {&OzmCreateBvhReader,        &OzmBvhReaderInfo,     &FillBvhReaderIOSettings,
       &OzmCreateBvhWriter,      &OzmBvhWriterInfo,     &FillBvhWriterIOSettings},
    {&OzmCreateHtrReader,        &OzmHtrReaderInfo,     &FillHtrReaderIOSettings,
       &OzmCreateHtrWriter,      &OzmHtrWriterInfo,     &FillHtrWriterIOSettings},
    {&OzmCreateTrcReader,        &OzmTrcIOInfo,         &FillTrcReaderIOSettings,
       &OzmCreateTrcWriter,      &OzmTrcIOInfo,         &FillTrcWriterIOSettings},
    // Acclaim skeletons and motions.
    {&OzmCreateAsfReader,        &OzmAsfReaderInfo,     &FillAsfReaderIOSettings,
       &OzmCreateAsfWriter,      &OzmAsfWriterInfo,     &FillAsfWriterIOSettings},
    {&OzmCreateAmcReader,        &OzmAmcReaderInfo,     &FillAmcReaderIOSettings,
       &OzmCreateAmcWriter,      &OzmAmcWriterInfo,     &FillAmcWriterIOSettings},
    // Optical markers with nothing beyond the motion base options.
    {&OzmCreateC3dReader,        &OzmC3dIOInfo,         &FillMotionBaseReaderIOSettings,
       &OzmCreateC3dWriter,      &OzmC3dIOInfo,         &FillMotionBaseWriterIOSettings},
    {&OzmCreateAoaReader,        &OzmAoaIOInfo,         &FillMotionBaseReaderIOSettings,
       &OzmCreateAoaWriter,      &OzmAoaIOInfo,         &FillMotionBaseWriterIOSettings},
    {&OzmCreateMcdReader,        &OzmMcdIOInfo,         &FillMotionBaseReaderIOSettings,
       &OzmCreateMcdWriter,      &OzmMcdIOInfo,         &FillMotionBaseWriterIOSettings},
    // "zip": read only, no options; the content goes to its own reader.
    {&OzmCreateZipReader,        &OzmZipReaderInfo,     nullptr,
       nullptr,                  nullptr,               nullptr},
};
// clang-format on
}  // namespace

const OzmBuiltInFormat* OzmGetBuiltInFormats(int* count)
{
    if (count) *count = int(sizeof(kFormats) / sizeof(kFormats[0]));
    return kFormats;
}
