// The file formats the SDK brings, one row each, in registration order: the
// registry names no format itself.

#include "fileio/3ds/reader_3ds.h"
#include "fileio/alembic/alembic_reader.h"
#include "fileio/builtin_format_table.h"
#include "fileio/collada/collada_reader.h"
#include "fileio/collada/collada_writer.h"
#include "fileio/dxf/dxf_reader.h"
#include "fileio/dxf/dxf_writer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_option_builders.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/motion/asf_amc_readers.h"
#include "fileio/motion/asf_amc_writers.h"
#include "fileio/motion/bvh_reader.h"
#include "fileio/motion/bvh_writer.h"
#include "fileio/motion/htr_reader.h"
#include "fileio/motion/htr_writer.h"
#include "fileio/motion/marker_formats.h"
#include "fileio/native/codec/held_native_file.h"
#include "fileio/native/codec/held_native_stream.h"
#include "fileio/native/native_probe.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v6/ozm6_formats.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v7/ozm7_formats.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/obj/obj_reader.h"
#include "fileio/obj/obj_writer.h"
#include "fileio/zip/zip_reader.h"

namespace {
// The native reader: the file's major version, read once from its header,
// picks the reader of version 5, 6 or 7 (which takes 7 and 8). A file none
// of them takes (a missing one, another format, a later version) gets no
// reader, so the importer reports that no reader can process it. An
// importer with neither a file name nor a stream gets the version-7 reader
// unprobed. A file opened by name stays open for the reader picked, which
// reads it without opening it again; the bytes read from a stream are kept
// for the reader picked, which reads them from there.
OzmReader* OzmCreateNativeReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId)
{
    if (!importer) return nullptr;
    // The name the importer was given, not what an override would answer.
    const OzmString name = importer->OzmIOBase::GetFileName();
    OzmUserStream* stream = importer->GetStream();
    if (!stream && name.IsEmpty()) return OzmCreateOzm7Reader(manager, importer, subFormat, formatId);
    std::unique_ptr<OzmHeldNativeFile> held;
    std::unique_ptr<OzmHeldNativeStream> heldStream;
    if (stream)
        heldStream.reset(new OzmHeldNativeStream(stream));
    else
    {
        OzmIOSettings* settings = importer->GetIOSettings();
        held.reset(new OzmHeldNativeFile);
        if (!held->Open(name.Buffer(), settings ? settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", 8) : 8))
            held.reset();
    }
    OzmStatus& status = importer->GetStatus();
    OzmNativeReader* reader = nullptr;
    switch (OzmProbeNativeReaderVersion(stream ? nullptr : name.Buffer(), heldStream.get(), importer->GetStreamData(),
                                        held.get()))
    {
    case 5:
        reader = new OzmReaderOzm5(manager, importer, formatId, status);
        break;
    case 6:
        reader = new OzmReaderOzm6(manager, importer, formatId, status);
        break;
    case 7:
        reader = new OzmReaderOzm7(manager, importer, formatId, status);
        break;
    default:
        return nullptr;
    }
    reader->HoldOpenedFile(held.release());
    // The reader's reads past the header are not kept.
    if (heldStream) heldStream->StopKeeping();
    reader->HoldReadStream(heldStream.release());
    return reader;
}

// A reader, respectively a writer, of class T for an import (export): the
// importer's (exporter's) status and IO settings; none outside one. More
// constructor arguments follow the status.
template <class T, auto... Arguments>
OzmReader* MakeReader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    if (!importer) return nullptr;
    OzmReader* reader = new T(manager, formatId, importer->GetStatus(), Arguments...);
    reader->SetIOSettings(importer->GetIOSettings());
    return reader;
}

template <class T>
OzmWriter* MakeWriter(OzmManager& manager, OzmExporter* exporter, int /*subFormat*/, int formatId)
{
    if (!exporter) return nullptr;
    OzmWriter* writer = new T(manager, formatId, exporter->GetStatus());
    writer->SetIOSettings(exporter->GetIOSettings());
    return writer;
}

// The archive reader extracts into the importer's folder for embedded media.
OzmReader* MakeZipReader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    if (!importer) return nullptr;
    OzmReader* reader =
        new OzmReaderZip(manager, formatId, importer->GetStatus(), importer->GetEmbeddingExtractionFolder().Buffer());
    reader->SetIOSettings(importer->GetIOSettings());
    return reader;
}

// Rows in the order the registry numbers them and a settings tree lists
// their options: readers ozm, dxf, obj, 3ds, dae, abc, bvh, htr, trc, asf,
// amc, c3d, aoa, mcd, zip; writers ozm (version 7, then 6), dxf, obj, dae,
// bvh, htr, trc, asf, amc, c3d, aoa, mcd. The native and motion base
// builders build their group once per tree, so formats sharing it may all
// name them.
// clang-format off
constexpr OzmBuiltInFormat kFormats[] = {
    // extension  description
    //   reader                                 reader options
    //   writer                                 writer options
    // The native rows: their info callbacks name the versions.
    {nullptr,     nullptr,
       &OzmCreateNativeReader,                  &FillOzmReaderIOSettings,
       &OzmCreateOzm7Writer,                    &FillOzmWriterIOSettings,
       &OzmNativeReaderInfo,                    &OzmOzm7WriterInfo},
    // Version 6: written only here (writer ids 3 to 5); the native reader reads it.
    {nullptr,     nullptr,
       nullptr,                                 nullptr,
       &OzmCreateOzm6Writer,                    &FillOzmWriterIOSettings,
       nullptr,                                 &OzmOzm6WriterInfo},
    {"dxf",       "Draftwell DXF (*.dxf)",
       &MakeReader<OzmReaderDxf>,               &OzmFillOptions<kDxfReaderOptions>,
       &MakeWriter<OzmWriterDxf>,               &OzmFillOptions<kDxfWriterOptions>,
       nullptr,                                 nullptr},
    {"obj",       "Tolva OBJ (*.obj)",
       &MakeReader<OzmReaderObj>,               &OzmFillOptions<kObjReaderOptions>,
       &MakeWriter<OzmWriterObj>,               &OzmFillOptions<kObjWriterOptions>,
       nullptr,                                 nullptr},
    {"3ds",       "Cubewright 3DS (*.3ds)",
       &MakeReader<OzmReader3ds>,               &OzmFillOptions<k3dsReaderOptions>,
       nullptr,                                 nullptr,
       nullptr,                                 nullptr},
    // The reader has no options.
    {"dae",       "Collada DAE (*.dae)",
       &MakeReader<OzmReaderCollada>,           nullptr,
       &MakeWriter<OzmWriterCollada>,           &OzmFillOptions<kColladaWriterOptions>,
       nullptr,                                 nullptr},
    {"abc",       "Alembic ABC (*.abc)",
       &MakeReader<OzmReaderAlembic>,           nullptr,
       nullptr,                                 nullptr,
       nullptr,                                 nullptr},
    {"bvh",       "Biovision BVH (*.bvh)",
       &MakeReader<OzmReaderBvh>,               &OzmFillOptions<kBvhReaderOptions>,
       &MakeWriter<OzmWriterBvh>,               &OzmFillOptions<kBvhWriterOptions>,
       nullptr,                                 nullptr},
    {"htr",       "Motion Analysis HTR (*.htr)",
       &MakeReader<OzmReaderHtr>,               &OzmFillOptions<kHtrReaderOptions>,
       &MakeWriter<OzmWriterHtr>,               &OzmFillOptions<kHtrWriterOptions>,
       nullptr,                                 nullptr},
    {"trc",       "Motion Analysis TRC (*.trc)",
       &MakeReader<OzmReaderTrc>,               &OzmFillOptions<kTrcReaderOptions>,
       &MakeWriter<OzmWriterTrc>,               &OzmFillOptions<kTrcWriterOptions>,
       nullptr,                                 nullptr},
    // Acclaim skeletons and motions.
    {"asf",       "Acclaim ASF (*.asf)",
       &MakeReader<OzmReaderAsf>,               &OzmFillOptions<kAsfReaderOptions>,
       &MakeWriter<OzmWriterAsf>,               &OzmFillOptions<kAsfWriterOptions>,
       nullptr,                                 nullptr},
    {"amc",       "Acclaim AMC (*.amc)",
       &MakeReader<OzmReaderAmc>,               &OzmFillOptions<kAmcReaderOptions>,
       &MakeWriter<OzmWriterAmc>,               &OzmFillOptions<kAmcWriterOptions>,
       nullptr,                                 nullptr},
    // Optical markers with nothing beyond the motion base options.
    {"c3d",       "Vicon C3D (*.c3d)",
       &MakeReader<OzmReaderC3d>,               &OzmFillOptions<kMotionBaseReaderOptions>,
       &MakeWriter<OzmWriterC3d>,               &OzmFillOptions<kMotionBaseWriterOptions>,
       nullptr,                                 nullptr},
    {"aoa",       "Adaptive Optics AOA (*.aoa)",
       &MakeReader<OzmReaderMcdAoa, false>,     &OzmFillOptions<kMotionBaseReaderOptions>,
       &MakeWriter<OzmWriterMcdAoa>,            &OzmFillOptions<kMotionBaseWriterOptions>,
       nullptr,                                 nullptr},
    {"mcd",       "Superfluo MCD (*.mcd)",
       &MakeReader<OzmReaderMcdAoa, true>,      &OzmFillOptions<kMotionBaseReaderOptions>,
       &MakeWriter<OzmWriterMcdAoa>,            &OzmFillOptions<kMotionBaseWriterOptions>,
       nullptr,                                 nullptr},
    // Read only, no options; the content goes to its own reader.
    {"zip",       "(*.zip)",
       &MakeZipReader,                          nullptr,
       nullptr,                                 nullptr,
       nullptr,                                 nullptr},
};
// clang-format on
}  // namespace

const OzmBuiltInFormat* OzmGetBuiltInFormats(int* count)
{
    if (count) *count = int(sizeof(kFormats) / sizeof(kFormats[0]));
    return kFormats;
}
