/*
 * Gives file readers their shared behaviour: opening from a disk file object, the frame around a
 * read, plug-in callbacks, a check for duplicate node names, and default answers for what a reader
 * does not offer. Read has the document checked, tells the plug-ins that reading begins, calls
 * ReadInto and tells them it ended. Opening from a disk file object comes down to opening a path,
 * its own or that of a temporary copy, which the reader deletes later. The default render
 * resolution belongs to the reader and is filled once.
 */
#include "fileio/reader.h"

#include <cstring>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "base/file_utils.h"
#include "base/name_set.h"
#include "base/path_utils.h"
#include "fileio/document_checks.h"
#include "fileio/io_default_render_resolution.h"
#include "fileio/io_plugin_registry.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/plugin.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
constexpr size_t kCopyBlock = 32768;

// Copies file's content from its start into a new file at path; false
// unless every byte read was written.
bool CopyContent(OzmDiskFile& file, const char* path)
{
    FILE* copy = OzmFileOpen(path, "wb");
    if (!copy) return false;
    char* buffer = static_cast<char*>(OzmMemAlloc(kCopyBlock));
    bool whole = file.Seek(0, SEEK_SET) == 0;
    while (whole)
    {
        const size_t got = file.Read(buffer, kCopyBlock);
        if (got == 0) break;
        if (std::fwrite(buffer, 1, got, copy) != got) whole = false;
    }
    OzmMemFree(buffer);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    // After a failure the partial file stays for the caller to delete.
    if (std::fclose(copy) != 0) whole = false;
    return whole;
}

// The nodes below root, depth first, parents before their children.
void CollectDescendants(OzmNode* root, OzmArray<OzmNode*>& nodes)
{
    // A stack of its own instead of recursion, so a deep scene cannot exhaust the call stack.
    // Children go on last to first and come off in order: below a root with A (child A1) and B,
    // the result is A, A1, B.
    OzmArray<OzmNode*> pending;
    for (int i = root->GetChildCount() - 1; i >= 0; --i) pending.Add(root->GetChild(i));
    while (pending.GetCount() > 0)
    {
        OzmNode* node = pending.RemoveLast();
        // Null children are dropped here, so callers can use the entries unchecked.
        if (!node) continue;
        nodes.Add(node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(node->GetChild(i));
    }
}

void AppendName(OzmString& text, const char* name)
{
    text += "\n    ";
    text += name;
}
}  // namespace

OzmReader::OzmReader(OzmManager& manager, int pluginId, OzmStatus& status)
    : mStatus(&status), mManager(&manager), mRenderResolution(new OzmIODefaultRenderResolution), mPluginId(pluginId)
{}

// Each reader deletes its own resolution record, so it is cloned. The temporary copy is not passed
// on: two readers would otherwise delete the same file.
OzmReader::OzmReader(const OzmReader& other)
    : OzmHookAllocated(), mStatus(other.mStatus), mManager(other.mManager),
      mRenderResolution(new OzmIODefaultRenderResolution(*other.mRenderResolution)), mPluginId(other.mPluginId),
      mIOSettings(other.mIOSettings)
{}

OzmReader::~OzmReader()
{
    delete mRenderResolution;
    RemoveTemporaryCopy();
}

void OzmReader::GetVersion(int& major, int& minor, int& revision)
{
    major = minor = revision = 0;
}

bool OzmReader::FileOpen(OzmDiskFile* file)
{
    // From here on the reader owns file and deletes it on every path; the caller must not use it
    // again, even after a failure.
    if (!file) return false;
    if (!file->IsStreamMode() && file->IsOpen() && OzmFileOrFolderExists(file->GetFilePath()))
    {
        const OzmString path(file->GetFilePath());
        delete file;
        return FileOpen(path.Buffer());
    }

    RemoveTemporaryCopy();
    OzmString copy = OzmPathUtils::GenerateFileName(nullptr, "kozmreader");
    const bool copied = !copy.IsEmpty() && CopyContent(*file, copy);
    delete file;
    if (copy.IsEmpty()) return false;
    // Noted even when copying failed, so that the removal below also clears away a partial copy.
    mTemporaryCopy = copy;
    // A partial copy would be read as if it were the whole file.
    if (copied && FileOpen(mTemporaryCopy.Buffer())) return true;
    RemoveTemporaryCopy();
    return false;
}

bool OzmReader::FileOpen(const char* fileName, EFileOpenSpecialFlags)
{
    return FileOpen(fileName);
}

bool OzmReader::FileOpen(OzmUserStream*, void*)
{
    return false;
}

bool OzmReader::Read(OzmDocument* document)
{
    OzmScene* scene = OzmSceneToTransfer(document, IsFileOpen(), GetStatus());
    if (!scene) return false;
    NotifyPluginsReadBegin(scene);
    const bool read = ReadInto(*scene);
    // Told after a failed read too, so a plug-in can undo here what it set up in OnReadBegin.
    NotifyPluginsReadEnd(scene);
    return read;
}

bool OzmReader::ReadInto(OzmScene&)
{
    GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
    return false;
}

void OzmReader::PluginReadParameters(OzmObject&) {}

bool OzmReader::GetAxisInfo(OzmAxisSystem*, OzmSystemUnit*)
{
    return false;
}

bool OzmReader::GetStatistics(OzmStatistics*)
{
    return false;
}

bool OzmReader::GetTimeMode(int& timeMode)
{
    timeMode = 0;
    return false;
}

OzmDocumentInfo* OzmReader::GetSceneInfo()
{
    return nullptr;
}

OzmArray<OzmTakeInfo*>* OzmReader::GetTakeInfo()
{
    return nullptr;
}

bool OzmReader::GetDefaultRenderResolution(OzmString& cameraName, OzmString& resolutionMode, double& width,
                                           double& height)
{
    if (!mRenderResolution->mIsOK) return false;
    cameraName = mRenderResolution->mCameraName;
    resolutionMode = mRenderResolution->mResolutionMode;
    width = mRenderResolution->mResolutionW;
    height = mRenderResolution->mResolutionH;
    return true;
}

OzmIOSettings* OzmReader::GetIOSettings()
{
    return mIOSettings;
}

void OzmReader::SetIOSettings(OzmIOSettings* settings)
{
    mIOSettings = settings;
}

void OzmReader::SetProgressHandler(OzmProgress*) {}

void OzmReader::SetEmbeddingExtractionFolder(const char*) {}

void OzmReader::SetEmbeddedFileCallback(OzmEmbeddedFileCallback*) {}

bool OzmReader::SupportsStreams() const
{
    return false;
}

bool OzmReader::ListDuplicateNodeNames(OzmNode* root, OzmString& text)
{
    // The root itself is not checked; no root counts as unique. Names are appended to text, which
    // keeps what it held.
    if (!root) return true;
    OzmArray<OzmNode*> nodes;
    CollectDescendants(root, nodes);
    // Sorted once; equal names then sit side by side. The data of an entry
    // is its node until the name has been listed, then null.
    OzmNameSet names(64, true);
    for (int i = 0; i < nodes.GetCount(); ++i) names.Add(nodes.GetAt(i)->GetName(), nodes.GetAt(i));
    bool unique = true;
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        const char* name = nodes.GetAt(i)->GetName();
        int at = -1;
        names.Find(name, &at);
        if (!names.DataAt(at)) continue;  // a name listed already
        // Find gives one of the equal entries: widen to all of them.
        int first = at, last = at;
        // The index check comes first, then GetFromIndex sets other for the comparison. With names
        // A, B, A the set holds A, A, B: whichever A is found, the range becomes 0 to 1, A is
        // listed once, and both entries are set to null, so the third node is skipped above.
        const char* other = nullptr;
        while (first > 0 && (names.GetFromIndex(first - 1, &other), std::strcmp(other, name) == 0)) --first;
        while (last + 1 < names.GetCount() && (names.GetFromIndex(last + 1, &other), std::strcmp(other, name) == 0))
            ++last;
        if (first == last) continue;
        unique = false;
        AppendName(text, name);
        for (int j = first; j <= last; ++j) names.DataAt(j) = nullptr;
    }
    return unique;
}

void OzmReader::GetReadStop(OzmReadStop& stop) const
{
    stop = mReadStop;
}

bool OzmReader::IsGenuine() const
{
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(mManager);
    return registry && registry->ReaderIsGenuine(mPluginId);
}

void OzmReader::SetDefaultRenderResolution(const char* cameraName, const char* resolutionMode, double width,
                                           double height)
{
    // The first call wins; later ones are ignored, as nothing here sets mIsOK back.
    if (mRenderResolution->mIsOK) return;
    mRenderResolution->mCameraName = cameraName ? cameraName : "";
    mRenderResolution->mResolutionMode = resolutionMode ? resolutionMode : "";
    mRenderResolution->mResolutionW = width;
    mRenderResolution->mResolutionH = height;
    mRenderResolution->mIsOK = true;
}

void OzmReader::ReadPluginParameters(const char* pluginName, const char* pluginVersion)
{
    const char* name = pluginName ? pluginName : "";
    const char* version = pluginVersion ? pluginVersion : "";
    if (OzmPlugin* plugin = mManager->FindPlugin(name, version))
    {
        OzmObject* parameters = OzmObject::Create(mManager, OzmString(name) + " Parameters");
        if (!parameters) return;
        // The order matters: the reader fills the object, the plug-in takes what it needs, then
        // the object is destroyed. The plug-in must not keep a reference to it.
        PluginReadParameters(*parameters);
        plugin->OnReadParameters(*parameters);
        parameters->Destroy(false);
        return;
    }
    // A plug-in that is not found does not stop the read: the user is told, if there is a
    // notification, and the caller gets no result to check.
    OzmUserNotification* notification = mManager->GetUserNotification();
    if (!notification) return;
    notification->AddEntry(OzmUserNotification::eFileIONotify, "Missing OZM Plug-in Extension",
                           "An OZM extension plug-in used during the import process is missing.", 2);
    OzmString detail("The OZM plug-in cannot locate OZM plug-in extension ");
    detail += name;
    detail += " version ";
    detail += version;
    detail += " that is associated with this file. The import process will continue without it, which may cause "
              "unexpected results.";
    notification->AddDetail(OzmUserNotification::eFileIONotify, detail.Buffer());
}

void OzmReader::NotifyPluginsReadBegin(OzmScene* scene)
{
    if (!scene) return;
    // The list is taken by value, so a plug-in that loads or unloads others in its callback does
    // not change the list this loop walks.
    const OzmArray<OzmPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) plugins.GetAt(i)->OnReadBegin(*scene);
}

void OzmReader::NotifyPluginsReadEnd(OzmScene* scene)
{
    if (!scene) return;
    const OzmArray<OzmPlugin*> plugins = mManager->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) plugins.GetAt(i)->OnReadEnd(*scene);
}

void OzmReader::RemoveTemporaryCopy()
{
    if (mTemporaryCopy.IsEmpty()) return;
    OzmFileDelete(mTemporaryCopy);
    // Cleared so that a second call does nothing and the file is not deleted twice.
    mTemporaryCopy.Clear();
}
