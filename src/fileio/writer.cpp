/*
 * Supplies the shared part of writing a scene: Write checks the document, tells the manager's
 * plug-ins that a write begins, hands the scene to WriteFrom and tells them when it has ended. An
 * output file is opened by CreateTextFile and settled at closing: FinishFile sets mKeepOutput
 * around FileClose, and CloseOutputFile follows that flag to commit the file or drop it.
 */
#include "fileio/writer.h"

#include <cstring>

#include "base/disk_file.h"
#include "base/ozm_array.h"
#include "base/path_utils.h"
#include "fileio/document_checks.h"
#include "fileio/io_plugin_registry.h"
#include "objects/manager.h"
#include "objects/plugin.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmWriter::OzmWriter(OzmManager& manager, int pluginId, OzmStatus& status)
    : mStatus(&status), mManager(&manager), mPluginId(pluginId)
{}

OzmWriter::~OzmWriter() = default;

bool OzmWriter::FileCreate(OzmUserStream*, void*)
{
    return false;
}

bool OzmWriter::Write(OzmDocument* document)
{
    OzmScene* scene = OzmSceneToTransfer(document, IsFileOpen(), GetStatus());
    if (!scene) return false;
    NotifyPluginsWriteBegin(scene);
    const bool written = WriteFrom(*scene);
    // The end notice goes out even when WriteFrom failed, so each begin notice is matched unless
    // an exception intervenes; the result is held until then.
    NotifyPluginsWriteEnd(scene);
    return written;
}

bool OzmWriter::WriteFrom(OzmScene&)
{
    GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
    return false;
}

void OzmWriter::PluginWriteParameters(OzmObject&) {}

OzmInt64 OzmWriter::PluginParametersId(const OzmObject& parameters)
{
    return OzmInt64(parameters.GetUniqueID());
}

OzmNode* OzmWriter::FindSelectedRoot(OzmScene* scene)
{
    OzmNode* node = scene ? scene->GetRootNode() : nullptr;
    if (!node || node->GetChildCount() != 1) return nullptr;
    // Each node of the chain has exactly one child; the chain ends at the
    // first node that has not.
    while (node->GetChildCount() == 1)
    {
        // For a root whose only child is A, with B as A's only child, A is tested and then B; if B
        // has two children the loop stops there and the answer is null.
        node = node->GetChild(0);
        if (!node) return nullptr;
        if (node->GetSelected()) return node;
    }
    return nullptr;
}

bool OzmWriter::CheckNodeNamesForSpaces(OzmNode* node, OzmString& text)
{
    if (!node) return true;
    bool clean = true;
    const char* name = node->GetName();
    if (std::strpbrk(name, " \t\n"))
    {
        text += "\n    ";
        text += name;
        clean = false;
    }
    // Every child, also after a failure; an override applies to each.
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (!CheckNodeNamesForSpaces(node->GetChild(i), text)) clean = false;
    return clean;
}

OzmIOSettings* OzmWriter::GetIOSettings()
{
    return mIOSettings;
}

void OzmWriter::SetIOSettings(OzmIOSettings* settings)
{
    mIOSettings = settings;
}

void OzmWriter::SetProgressHandler(OzmProgress*) {}

void OzmWriter::SetEmbeddedFileCallback(OzmEmbeddedFileCallback*) {}

bool OzmWriter::SupportsStreams() const
{
    return false;
}

bool OzmWriter::SetFileExportVersion(const OzmString& version)
{
    mExportVersion = version;
    return true;
}

bool OzmWriter::IsGenuine() const
{
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(mManager);
    return registry && registry->WriterIsGenuine(mPluginId);
}

void OzmWriter::NotifyPluginsWriteBegin(OzmScene* scene)
{
    if (!scene) return;
    const OzmArray<OzmPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) plugins.GetAt(i)->OnWriteBegin(*scene);
}

void OzmWriter::NotifyPluginsWriteEnd(OzmScene* scene)
{
    if (!scene) return;
    const OzmArray<OzmPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) plugins.GetAt(i)->OnWriteEnd(*scene);
}

bool OzmWriter::FinishFile(bool keep)
{
    mKeepOutput = keep;
    const bool closed = FileClose();
    // The flag is lowered for this one FileClose at most; back at true, it lets a later direct
    // FileClose keep its output.
    mKeepOutput = true;
    return closed;
}

bool OzmWriter::CreateTextFile(OzmDiskFile& file, const char* fileName, const char* text)
{
    file.Close();
    if (fileName)
    {
        const OzmString folder = OzmPathUtils::GetFolderName(fileName);
        // An empty folder part leaves nothing to make. The result of Create is not looked at here,
        // as a folder that is still missing makes the open below fail, which is reported.
        if (folder.GetLen()) OzmPathUtils::Create(folder.Buffer());
    }
    if (!fileName || !file.OpenReplacing(fileName, 3, true))
    {
        ReportFileFailure(text, file.DescribeFailure());
        return false;
    }
    return true;
}

void OzmWriter::ReportFileFailure(const char* text, const OzmString& failure)
{
    if (failure.IsEmpty())
        GetStatus().SetCode(OzmStatus::eFailure, text);
    else
        GetStatus().SetCode(OzmStatus::eFailure, "%s: %s", text, failure.Buffer());
}

bool OzmWriter::CloseOutputFile(OzmDiskFile& file)
{
    // A file that is not open counts as closed successfully, so closing twice, or without ever
    // having opened it, is no error.
    return !file.IsOpen() || EndOutputFile(file);
}

bool OzmWriter::NoteCommitFailure(const OzmString& failure)
{
    // An error already on the status came earlier and is kept, as reporting the commit failure
    // would replace it. EndOutputFile returns the false below as its own result.
    if (!GetStatus().Error()) ReportFileFailure("The file could not be written", failure);
    return false;
}
