#pragma once
// OzmReader: the base of every file reader. The plug-in registry makes a
// reader through the create callback of a registered format, the importer
// owns it for one import and drives it through the virtual operations
// below, and the reader fills a document. The base also offers the
// services readers share: the plug-in parameter sections of a native file,
// the begin and end notices to the manager's plug-ins, the default render
// resolution a file names and the genuine mark of the reader's format.
//
// A reader opened on a file object that has no path of its own (a stream)
// reads a temporary copy of its content; the copy is removed when the
// reader is destroyed, when it is opened again, or when the open fails.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/read/read_report.h"

class OzmAxisSystem;
class OzmDiskFile;
class OzmDocument;
class OzmDocumentInfo;
class OzmEmbeddedFileCallback;
class OzmIODefaultRenderResolution;
class OzmIOSettings;
class OzmManager;
class OzmNode;
class OzmObject;
class OzmProgress;
class OzmScene;
class OzmStatistics;
class OzmStatus;
class OzmSystemUnit;
class OzmTakeInfo;
class OzmUserStream;

class OzmReader : public OzmHookAllocated
{
public:
    // Flags of the FileOpen that takes a name and flags.
    enum EFileOpenSpecialFlags
    {
        eParseForGlobalSettings = 1,
        eParseForStatistics = 2
    };

    // Requests a format plug-in's info callback answers (see
    // OzmIOPluginRegistry).
    enum EInfoRequest
    {
        eInfoExtension = 0,
        eInfoDescriptions = 1,
        eReserved1 = 0xFBFB  // the native-format mark
    };

    // manager and status outlive the reader. pluginId is the registry's
    // index of the format the reader was made for.
    OzmReader(OzmManager& manager, int pluginId, OzmStatus& status);
    // The same status, manager, plug-in id and IO settings; a render
    // resolution of its own, copied from other's.
    OzmReader(const OzmReader& other);
    virtual ~OzmReader();

    // ---- Virtual operations (in this order) ------------------------------

    // 0, 0, 0 here.
    virtual void GetVersion(int& major, int& minor, int& revision);
    // Takes the file object in every case. One whose path names an existing
    // file is opened by that name; the content of any other is copied to a
    // temporary file, which is then opened by name. False for null, or when
    // the content could not be copied whole.
    virtual bool FileOpen(OzmDiskFile* file);
    // The name-only FileOpen; the flags are ignored here.
    virtual bool FileOpen(const char* fileName, EFileOpenSpecialFlags flags);
    // False here.
    virtual bool FileOpen(OzmUserStream* stream, void* streamData);
    virtual bool FileOpen(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // Reads the reader's options from its IO settings, parsing the file
    // first when parseFileAsNeeded asks for it.
    virtual bool GetReadOptions(bool parseFileAsNeeded = true) = 0;
    // The checks every reader shares, then ReadInto between the plug-ins'
    // begin and end notices. A null document fails with "Invalid document
    // handle", one that is not a scene with "Document not supported", and
    // a reader whose file is not open (IsFileOpen) with "File not opened".
    // A reader that hands the document on whole overrides this instead.
    virtual bool Read(OzmDocument* document);
    // Fills parameters from the plug-in parameter section being read;
    // nothing here.
    virtual void PluginReadParameters(OzmObject& parameters);
    // False here.
    virtual bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit);
    virtual bool GetStatistics(OzmStatistics* statistics);
    // Mode 0 and false here.
    virtual bool GetTimeMode(int& timeMode);
    // Null here.
    virtual OzmDocumentInfo* GetSceneInfo();
    virtual OzmArray<OzmTakeInfo*>* GetTakeInfo();
    // The four values when the record is valid; its valid flag.
    virtual bool GetDefaultRenderResolution(OzmString& cameraName, OzmString& resolutionMode, double& width,
                                            double& height);
    virtual OzmIOSettings* GetIOSettings();
    // Not owned: the caller keeps the settings alive.
    virtual void SetIOSettings(OzmIOSettings* settings);
    // Nothing here.
    virtual void SetProgressHandler(OzmProgress* progress);
    virtual void SetEmbeddingExtractionFolder(const char* folder);
    virtual void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback);
    // False here.
    virtual bool SupportsStreams() const;
    // Appends "\n    " and the name of every node name below root that more
    // than one node carries, once per name, in the order the nodes are met
    // (depth first, parents first). True when there is none.
    virtual bool ListDuplicateNodeNames(OzmNode* root, OzmString& text);

    // Where the last open or read stopped, for the status the importer
    // gives after a failure (the file's path, then this place and reason):
    // what the reader noted in ReadStop() here. Readers that read through
    // a file of their own tell the place they reached when they noted none.
    virtual void GetReadStop(OzmReadStop& stop) const;

    // ---- Services --------------------------------------------------------

    // Noted by the reader where its open or read fails; the importer empties
    // it before each.
    OzmReadStop& ReadStop() { return mReadStop; }
    // Noted by a read that succeeded without finding anything of its
    // format in the file (format names it: "OBJ"); the importer warns,
    // naming the file. Emptied with the stop.
    void NoteNothingRecognised(const char* format) { mNothingRecognised = format ? format : ""; }
    const OzmString& GetNothingRecognised() const { return mNothingRecognised; }
    void ClearReadNotes()
    {
        mReadStop.Clear();
        mNothingRecognised.Clear();
    }

    // The genuine mark of this reader's format in the manager's registry.
    bool IsGenuine() const;
    // Only the first call counts: later ones change nothing.
    void SetDefaultRenderResolution(const char* cameraName, const char* resolutionMode, double width, double height);
    // For each plug-in parameter section of a native file: hands the section
    // to the matching loaded plug-in through a temporary object, or notes
    // the missing plug-in in the manager's user notification.
    void ReadPluginParameters(const char* pluginName, const char* pluginVersion);
    // OnReadBegin, respectively OnReadEnd, on every plug-in of the manager.
    void NotifyPluginsReadBegin(OzmScene* scene);
    void NotifyPluginsReadEnd(OzmScene* scene);

    OzmManager& GetManager() const { return *mManager; }
    OzmStatus& GetStatus() const { return *mStatus; }
    int GetPluginId() const { return mPluginId; }
    // The temporary copy being read; empty when there is none.
    const OzmString& GetTemporaryCopyPath() const { return mTemporaryCopy; }

protected:
    // Fills scene from the open file, Read having checked both. Fails here
    // with "Document not supported": a reader that reads scenes overrides it.
    virtual bool ReadInto(OzmScene& scene);

private:
    OzmReader& operator=(const OzmReader&) = delete;

    void RemoveTemporaryCopy();

    OzmStatus* mStatus;
    OzmManager* mManager;
    OzmIODefaultRenderResolution* mRenderResolution;
    int mPluginId;
    OzmIOSettings* mIOSettings = nullptr;
    OzmString mTemporaryCopy;
    OzmReadStop mReadStop;
    OzmString mNothingRecognised;
};
