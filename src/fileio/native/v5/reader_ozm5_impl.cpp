/*
 * Holds what the record readers of one scene read share: the import options turned into flags, and
 * the registry of nodes made so far with the keys they go by. Nodes enter through KeepRecordNode
 * as records are read, and CollectRecordNodes later hands them out by key.
 */
#include "fileio/native/v5/reader_ozm5_impl.h"

#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"

namespace {
// The import options of geometry records.
OzmGeometryReadOptions GeometryOptions(const OzmIOSettings* settings)
{
    OzmGeometryReadOptions options;
    // "Link" becomes "Import|AdvOptGrp|FileFormat|Ozm|Link"; without settings the option counts as
    // on.
    auto option = [settings](const char* name) {
        OzmString path("Import|AdvOptGrp|FileFormat|Ozm|");
        path += name;
        return !settings || settings->GetBoolProp(path.Buffer(), true);
    };
    options.mLink = option("Link");
    options.mShape = option("Shape");
    options.mNormal = option("LayerElementNormal");
    return options;
}
}  // namespace

OzmReaderOzm5Impl::OzmReaderOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings)
    : OzmRecordReader(io, manager, status, kOzmRecordV5), mSettings(settings),
      mReadPivots(!settings || settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Pivot", true)),
      mPropertyBlocks(io, manager)
{
    mGeometryOptions = GeometryOptions(settings);
}

bool OzmReaderOzm5Impl::ReadsNestedMaterials() const
{
    return !mSettings || mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Material", true);
}

bool OzmReaderOzm5Impl::ReadsNestedTextures() const
{
    return !mSettings || mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Texture", true);
}

void OzmReaderOzm5Impl::CollectRecordNodes(OzmNameSet& keys) const
{
    // Relies on mKeys and mModels running in parallel, which KeepRecordNode ensures outside the
    // legacy layout. There mKeys gets no entries from it, so models stay uncollected.
    for (int i = mRegistry.mKeys.GetCount() - 1; i >= 0; --i)
        keys.Add(mRegistry.mKeys.GetAt(i)->Buffer(), mRegistry.mModels.GetAt(i));
}

void OzmReaderOzm5Impl::KeepRecordNode(OzmNode& node, bool withMesh)
{
    mRegistry.mModels.Add(&node);
    if (!GetIO().IsLegacyLayout()) mRegistry.mKeys.Add(new OzmString(mRegistry.mKey));
    if (withMesh) mPasses.KeepMeshRead();
}
