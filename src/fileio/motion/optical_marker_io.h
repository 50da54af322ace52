#pragma once
// The shared optical-marker reader and writer. OzmReaderOpticalMarker turns
// a marker file into one marker node per marker under an optical-reference
// node, with keyed "Lcl Translation" and "Occlusion" curves in an animation
// stack named after the file. OzmWriterOpticalMarker samples the global
// positions and occlusion of the selected nodes frame by frame. The format
// classes add the opening of their file and their option settings.

#include <memory>

#include "base/ozm_string.h"
#include "fileio/motion/marker_file.h"
#include "fileio/reader.h"
#include "fileio/writer.h"

class OzmMotionFrameRate;
class OzmNode;
class OzmScene;

class OzmReaderOpticalMarker : public OzmReader
{
public:
    OzmReaderOpticalMarker(OzmManager& manager, int pluginId, OzmStatus& status, const char* formatName)
        : OzmReader(manager, pluginId, status), mFormatName(formatName)
    {}
    ~OzmReaderOpticalMarker() override;

    using OzmReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    // Where the marker file was when the reader noted no place.
    void GetReadStop(OzmReadStop& stop) const override;
    // The header into "MotionStart", "MotionFrameCount" and the frame-rate
    // record, then the format's own choices.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;

    const char* GetFormatName() const { return mFormatName.Buffer(); }
    OzmMarkerFile* GetMarkerFile() const { return mFile.get(); }

protected:
    // Runs the option step itself when it has not run since FileOpen.
    bool ReadInto(OzmScene& scene) override;
    virtual OzmMarkerFile* OpenMarkerFile(const char* path) = 0;
    virtual void SetFormatReadOptions() {}
    OzmMotionFrameRate* ImportRecord();

    std::unique_ptr<OzmMarkerFile> mFile;
    OzmString mFileName;
    OzmString mFormatName;
    bool mOptionsRead = false;
};

class OzmWriterOpticalMarker : public OzmWriter
{
public:
    OzmWriterOpticalMarker(OzmManager& manager, int pluginId, OzmStatus& status) : OzmWriter(manager, pluginId, status)
    {}
    ~OzmWriterOpticalMarker() override;

    using OzmWriter::FileCreate;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    void GetWriteOptions() override;
    bool PreprocessScene(OzmScene&) override { return true; }
    bool PostprocessScene(OzmScene&) override { return true; }

protected:
    // The scene is only read: positions come from the evaluator, which
    // applies pivots without baking them into the caller's scene.
    bool WriteFrom(OzmScene& scene) override;
    // A new file of the format, not open, with the writer's IO settings.
    virtual OzmMarkerFile* NewMarkerFile() = 0;
    virtual void SetFormatWriteOptions() {}
    OzmMotionFrameRate* ExportRecord();

    std::unique_ptr<OzmMarkerFile> mFile;
};
