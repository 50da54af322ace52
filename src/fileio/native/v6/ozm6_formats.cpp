/*
 * Creates version-6 writers and answers information requests about them. A sub-format number from
 * 0 to 2 stands for the same place in the extension, description and mode tables, so the three
 * must keep one order.
 */
#include "fileio/native/v6/ozm6_formats.h"

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native_writer_versions.h"

namespace {
const char* const kWriterExtensions[] = {"ozm", "ozm", "ozm", nullptr};
const char* const kWriterDescriptions[] = {"OZM 6.0 binary (*.ozm)", "OZM 6.0 ascii (*.ozm)",
                                           "OZM 6.0 encrypted (*.ozm)", nullptr};
const unsigned char kNativeMark = 1;
// The writer mode of each sub-format: binary, ASCII, encrypted.
const int kWriterModes[] = {OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII, OzmWriterOzm6::eEncrypted};
}  // namespace

OzmWriter* OzmCreateOzm6Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId)
{
    // The exporter is tested before its status is taken below, and the range keeps the number
    // inside kWriterModes.
    if (!exporter || subFormat < 0 || subFormat > 2) return nullptr;
    return new OzmWriterOzm6(manager, exporter, kWriterModes[subFormat], formatId, exporter->GetStatus());
}

void* OzmOzm6WriterInfo(OzmReader::EInfoRequest request, int /*index*/)
{
    // Switched on as an int, since the labels mix EInfoRequest values with the eOzmWriter ones.
    switch (int(request))
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kWriterExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kWriterDescriptions);
    // The answer is the address of a single byte, not a list.
    case OzmReader::eReserved1:
        return const_cast<unsigned char*>(&kNativeMark);
    case eOzmWriterVersionNames:
    case eOzmWriterCompatibilityTexts:
    case eOzmWriterVersionLabels:
        return const_cast<char**>(OzmNativeWriterVersionList(6, int(request)));
    default:
        return nullptr;
    }
}
