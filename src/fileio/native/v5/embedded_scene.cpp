// The scenes native files embed in the version-5 record form (a character
// pose's scene below version 7300), read and written through a temporary
// version-5 reader or writer on the caller's open codec.

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

bool OzmImporter::GetImportOptions(OzmIO* codec)
{
    if (!codec)
    {
        mStatus.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    OzmReaderOzm5 reader(*GetManager(), this, mFileFormat, mStatus);
    if (reader.GetReadOptions(codec, true)) return true;
    if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure);
    return false;
}

bool OzmImporter::ImportEmbeddedScene(OzmDocument* document, OzmIO* codec)
{
    if (!codec)
    {
        mStatus.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    if (!document || !document->Is(OzmScene::ClassId))
    {
        mStatus.SetCode(OzmStatus::eFailure);
        return false;
    }
    OzmReaderOzm5 reader(*GetManager(), this, mFileFormat, mStatus);
    if (reader.Read(document, codec)) return true;
    if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure);
    return false;
}

bool OzmExporter::ExportEmbeddedScene(OzmDocument* document, OzmIO* codec)
{
    if (!codec)
    {
        mStatus.SetCode(OzmStatus::eFailure, "File not created");
        return false;
    }
    OzmWriterOzm5 writer(*GetManager(), this, mFileFormat, mStatus);
    if (writer.Write(document, codec)) return true;
    // A failure of the write keeps its own text.
    if (!mStatus.Error()) mStatus.SetCode(OzmStatus::eFailure, "Out of disk space");
    return false;
}
