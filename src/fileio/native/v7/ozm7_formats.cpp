/*
 * Supplies the callbacks that create and describe the version-7 reader and writers. The create
 * callbacks take their status from the importer or exporter handed in, and the information
 * callbacks answer with a pointer to static data, or null for a request they do not handle. The
 * writer's extension, description and mode tables share one order, so a sub-format must keep the
 * same position in all three.
 */
#include "fileio/native/v7/ozm7_formats.h"

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/native_writer_versions.h"

namespace {
// A null entry ends each list, since the callback returns only a pointer and no length.
const char* const kReaderExtensions[] = {"ozm", nullptr};
const char* const kReaderDescriptions[] = {"OZM (*.ozm)", nullptr};
const char* const kWriterExtensions[] = {"ozm", "ozm", "ozm", nullptr};
const char* const kWriterDescriptions[] = {"OZM binary (*.ozm)", "OZM ascii (*.ozm)", "OZM encrypted (*.ozm)", nullptr};
const unsigned char kNativeMark = 1;
// The writer mode of each sub-format: binary, ASCII, encrypted.
const int kWriterModes[] = {OzmWriterOzm7::eBinary, OzmWriterOzm7::eASCII, OzmWriterOzm7::eEncrypted};
}  // namespace

OzmReader* OzmCreateOzm7Reader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    // A reader reports into its importer's status; without one there is
    // nowhere to report.
    if (!importer) return nullptr;
    return new OzmReaderOzm7(manager, importer, formatId, importer->GetStatus());
}

void* OzmNativeReaderInfo(OzmReader::EInfoRequest request, int /*index*/)
{
    switch (request)
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kReaderExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kReaderDescriptions);
    case OzmReader::eReserved1:
        return const_cast<unsigned char*>(&kNativeMark);
    default:
        return nullptr;
    }
}

OzmWriter* OzmCreateOzm7Writer(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId)
{
    // Checked before the lookup: 0 to 2 index kWriterModes, while -1 or 3 would read outside it.
    if (!exporter || subFormat < 0 || subFormat > 2) return nullptr;
    return new OzmWriterOzm7(manager, exporter, kWriterModes[subFormat], formatId, exporter->GetStatus());
}

void* OzmOzm7WriterInfo(OzmReader::EInfoRequest request, int index)
{
    // Switched as an int because the eOzmWriter requests are not members of OzmReader's
    // enumeration.
    switch (int(request))
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kWriterExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kWriterDescriptions);
    case OzmReader::eReserved1:
        return const_cast<unsigned char*>(&kNativeMark);
    case eOzmWriterVersionNames:
    case eOzmWriterCompatibilityTexts:
    case eOzmWriterVersionLabels:
        (void)index;
        // The request number itself selects which of the version-7 lists comes back.
        return const_cast<char**>(OzmNativeWriterVersionList(7, int(request)));
    default:
        return nullptr;
    }
}
