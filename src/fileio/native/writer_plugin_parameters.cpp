// The plug-in parameter records a writer puts into a native file: one
// "PluginParameters" field per plug-in the manager holds, with what the
// plug-in writes into a parameters object made for the occasion.

#include "fileio/native/codec/ozm_io.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/plugin.h"

void OzmWriter::WritePluginParameters(OzmIO& io, bool writeObjectId)
{
    const OzmArray<OzmPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i)
    {
        OzmPlugin* plugin = plugins.GetAt(i);
        const OzmPluginDefinition& definition = plugin->GetDefinition();
        OzmObject* parameters = OzmObject::Create(mManager, definition.mName + " Parameters");
        if (!parameters) continue;
        plugin->OnWriteParameters(*parameters);
        io.BeginFieldWrite("PluginParameters");
        if (writeObjectId) io.WriteValueInt64(PluginParametersId(*parameters));
        io.WriteValueString(definition.mName.Buffer());
        io.WriteValueString(definition.mVersion.Buffer());
        io.BeginBlockWrite();
        PluginWriteParameters(*parameters);
        io.EndBlockWrite();
        io.EndFieldWrite();
        parameters->Destroy(false);
    }
}
