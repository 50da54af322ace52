#pragma once
// OzmWriterOzm5: writes a scene as version-5 records, always in the legacy
// layout: into a binary file of version 5800 of its own, created and closed
// by the native writer shell (its header is written at once), or into the
// current block of a caller's open file (the scene a character pose embeds
// in files below version 7300). It is not a registered format.
//
// What version-5 records cannot hold is left out or simplified: rotation
// orders other than XYZ and spheric XYZ, pre- and post-rotation without
// rotation limits, level-of-detail groups and stereo cameras (written as
// nulls), selection sets, display layers, constraints other than
// characters, audio, and animation layers beyond the first with layer
// weights and blend modes.
//
// With the export version name "OZM53_PW55", Write (document) first gives
// every node transform curve nodes in the current take and writes NURBS
// surfaces as NURBS; both are undone after the write. The pivots are not
// baked into the animation: that could not be given back, and the file
// keeps both pivot sets (whose states are always active).

#include "base/ozm_array.h"
#include "fileio/native/native_writer.h"

class OzmExporter;
class OzmNode;
class OzmTakeInfo;

class OzmWriterOzm5 : public OzmNativeWriter
{
public:
    OzmWriterOzm5(OzmManager& manager, OzmExporter* exporter, int pluginId, OzmStatus& status);
    ~OzmWriterOzm5() override;

    void GetWriteOptions() override {}
    bool Write(OzmDocument* document) override;
    // Into the codec's current block when codec is given; the caller's
    // section is neither finished nor summarised.
    bool Write(OzmDocument* document, OzmIO* codec);
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

    // The export version name that makes PreprocessScene prepare the scene.
    static constexpr const char* kPreparedVersion = "OZM53_PW55";

private:
    // A binary file by name (bound to the work folder) or on the stream,
    // its header written.
    bool Create(const char* fileName, OzmUserStream* stream, void* streamData) override;

    // The preparation of PreprocessScene, given back by PostprocessScene.
    struct Prepared;
    void PrepareNode(OzmNode& node);
    void UndoPreparation();

    // The scene's information in "SceneGenericPersistence" (nothing without one).
    void WriteSceneGenericPersistence(OzmScene& scene, OzmIO& io);
    // The summary section after the main one, with the clips and takes
    // written; false when the file cannot take it.
    bool WriteSummary(OzmScene& scene, OzmIO& io, int clips, const OzmArray<OzmTakeInfo*>& takes);

    OzmExporter* mExporter;
    Prepared* mPrepared = nullptr;
};
