#pragma once
// OzmWriter: the base of every file writer. The plug-in registry makes a
// writer through the create callback of a registered writer format, the
// exporter owns it for one export, gives it the export version, renaming
// mode and resampling rate, and drives it through the virtual operations
// below. The base also carries the checks and services writers share.

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"

class OzmDocument;
class OzmEmbeddedFileCallback;
class OzmIO;  // bodies in fileio/native/writer_plugin_parameters.cpp
class OzmIOSettings;
class OzmManager;
class OzmNode;
class OzmObject;
class OzmProgress;
class OzmScene;
class OzmStatus;
class OzmUserStream;

class OzmDiskFile;

class OzmWriter : public OzmHookAllocated
{
public:
    // manager and status outlive the writer. pluginId is the registry's
    // index of the writer format the writer was made for.
    OzmWriter(OzmManager& manager, int pluginId, OzmStatus& status);
    virtual ~OzmWriter();

    // ---- Virtual operations (in this order) ------------------------------

    // False here.
    virtual bool FileCreate(OzmUserStream* stream, void* streamData);
    virtual bool FileCreate(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // Prepares the writer's options in its IO settings.
    virtual void GetWriteOptions() = 0;
    // The checks every writer shares, then WriteFrom between the plug-ins'
    // begin and end notices. A null document fails with "Invalid document
    // handle", one that is not a scene with "Document not supported", and
    // a writer whose file is not open (IsFileOpen) with "File not opened".
    virtual bool Write(OzmDocument* document);
    // Prepare the scene before writing and restore it afterwards.
    virtual bool PreprocessScene(OzmScene& scene) = 0;
    virtual bool PostprocessScene(OzmScene& scene) = 0;
    // Closes the file as FileClose does, except that it takes its target's
    // place only when keep is true: the exporter passes whether the whole
    // write succeeded, so a failed export leaves the previous file.
    bool FinishFile(bool keep);
    // Adds the writer's values to a plug-in parameter object; nothing here.
    virtual void PluginWriteParameters(OzmObject& parameters);
    // Down the chain of only children from the scene's root (the root
    // excluded), the first selected node; null when the root has not
    // exactly one child or no node of the chain is selected.
    virtual OzmNode* FindSelectedRoot(OzmScene* scene);
    // Appends "\n    " and the name of node and of every descendant whose
    // name holds a blank, a tab or a newline, parents first. True when none
    // does.
    virtual bool CheckNodeNamesForSpaces(OzmNode* node, OzmString& text);
    virtual OzmIOSettings* GetIOSettings();
    // Not owned: the caller keeps the settings alive.
    virtual void SetIOSettings(OzmIOSettings* settings);
    // Nothing here.
    virtual void SetProgressHandler(OzmProgress* progress);
    virtual void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback);
    // False here.
    virtual bool SupportsStreams() const;

    // ---- Services --------------------------------------------------------

    // Keeps the version name as given (a native writer reads it when it
    // creates the file); true.
    bool SetFileExportVersion(const OzmString& version);
    const OzmString& GetFileExportVersion() const { return mExportVersion; }
    // The genuine mark of this writer's format in the manager's registry.
    bool IsGenuine() const;
    // OnWriteBegin, respectively OnWriteEnd, on every plug-in of the manager.
    void NotifyPluginsWriteBegin(OzmScene* scene);
    void NotifyPluginsWriteEnd(OzmScene* scene);
    // One "PluginParameters" field per plug-in of the manager: a temporary
    // object "<name> Parameters" the plug-in fills (OnWriteParameters),
    // written as its id (with writeObjectId), the plug-in's name and
    // version and a block the writer fills (PluginWriteParameters).
    void WritePluginParameters(OzmIO& io, bool writeObjectId);

    // The name of the file being written when it is not the name FileCreate
    // was given (the native codec adds an extension); empty otherwise.
    void SetWrittenFileName(const char* name) { mWrittenFileName = name ? name : ""; }
    const OzmString& GetWrittenFileName() const { return mWrittenFileName; }

    // Sets the status to eFailure with text, then ": " and failure (a
    // file's DescribeFailure: its path and the system's reason) when that
    // is not empty.
    void ReportFileFailure(const char* text, const OzmString& failure);

    OzmManager& GetManager() const { return *mManager; }
    OzmStatus& GetStatus() const { return *mStatus; }
    int GetPluginId() const { return mPluginId; }

    // Set by the exporter.
    double mResamplingRate = 0.0;
    int mRenamingMode = 0;

protected:
    // Opens file (OzmDiskFile::OpenReplacing) to write fileName, making its
    // folder first; false when it cannot, with text, the path and the
    // system's reason on the status.
    bool CreateTextFile(OzmDiskFile& file, const char* fileName, const char* text = "File not opened");
    // Whether FileClose is to put the written file in its target's place:
    // true but within FinishFile(false).
    bool KeepsOutput() const { return mKeepOutput; }
    // Ends file as FileClose is to: commits it when KeepsOutput(), else
    // removes it. A failed commit sets "The file could not be written", the
    // path and the reason on the status (unless it holds an error already).
    bool CloseOutputFile(OzmDiskFile& file);
    // The same for an open output of another kind (Close, Commit and
    // DescribeFailure as OzmDiskFile has them).
    template <class File>
    bool EndOutputFile(File& file)
    {
        if (!mKeepOutput)
        {
            file.Close();
            return true;
        }
        return file.Commit() || NoteCommitFailure(file.DescribeFailure());
    }
    // Writes scene to the open file, Write having checked both. Fails here
    // with "Document not supported": a writer that writes scenes overrides it.
    virtual bool WriteFrom(OzmScene& scene);
    // The id a plug-in parameter object is written with: its unique id
    // here; a writer that numbers its objects gives it its own number.
    virtual OzmInt64 PluginParametersId(const OzmObject& parameters);

private:
    OzmWriter(const OzmWriter&) = delete;
    // "The file could not be written" and failure on the status, unless it
    // holds an error already; false.
    bool NoteCommitFailure(const OzmString& failure);
    OzmWriter& operator=(const OzmWriter&) = delete;

    OzmStatus* mStatus;
    OzmManager* mManager;
    OzmString mExportVersion;
    OzmString mWrittenFileName;
    int mPluginId;
    bool mKeepOutput = true;
    OzmIOSettings* mIOSettings = nullptr;
};
