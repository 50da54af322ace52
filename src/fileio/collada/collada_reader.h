#pragma once
// OzmReaderCollada: the reader of Collada documents (".dae"). FileOpen
// parses the whole file (a document with a DOCTYPE is refused before any
// entity is touched, and so is one nested deeper than the read limit),
// reads the root's <asset> and lists the animation clips as takes; Read
// builds the scene (collada_scene.h) and drops the parsed document.

#include "base/ozm_array.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_scene.h"
#include "fileio/reader.h"

class OzmAnimLayer;
class OzmTakeInfo;

class OzmReaderCollada : public OzmReader
{
public:
    OzmReaderCollada(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmReaderCollada() override;

    bool FileOpen(const char* fileName) override;
    using OzmReader::FileOpen;
    bool FileClose() override;
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    // The shared checks, but a scene given to a reader that is not open
    // fails as one with nothing parsed: "Unable to parse xml/dae file".
    bool Read(OzmDocument* document) override;
    // The root asset's up axis and unit (a new settings' defaults without
    // one); false while no file is open.
    bool GetAxisInfo(OzmAxisSystem* axisSystem, OzmSystemUnit* systemUnit) override;
    OzmArray<OzmTakeInfo*>* GetTakeInfo() override { return &mTakes; }

    // The layer the curves of an animation go to: the first clip that
    // instances it gets a stack of its own (made on first use), any other
    // animation goes to "Take 001"/"Layer0". Null outside a Read.
    OzmAnimLayer* GetAnimLayerForAnimation(const char* animationId);

protected:
    bool ReadInto(OzmScene& scene) override;

private:
    void ClearTakes();

    bool mOpen = false;
    OzmString mFileName;
    OzmXmlReader mXml;
    bool mParsed = false;
    OzmInt64 mElementCount = 0;
    OzmColladaAsset mAsset;
    OzmArray<OzmTakeInfo*> mTakes;     // owned
    OzmArray<OzmColladaClip*> mClips;  // owned
    OzmScene* mScene = nullptr;
    OzmAnimLayer* mDefaultLayer = nullptr;
};

// The registry's callbacks of the "dae" reader row.
