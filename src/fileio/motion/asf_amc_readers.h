#pragma once
// The Acclaim readers: OzmReaderAsf builds the skeleton node tree of an ASF
// file and leaves the skeleton in the import frame-rate record of its IO
// settings; OzmReaderAmc reads an AMC motion onto that held skeleton as the
// curves of a new animation stack named after the file, binding them to
// the skeleton's nodes or building the nodes that are missing.
//
// OzmMotionTextReader is what the text motion readers share: the open text
// file, its name, and closing.

#include <memory>

#include "base/ozm_string.h"
#include "fileio/motion/amc_file.h"
#include "fileio/reader.h"

class OzmAnimLayer;
class OzmMotionFrameRate;
class OzmNode;

class OzmMotionTextReader : public OzmReader
{
public:
    OzmMotionTextReader(OzmManager& manager, int pluginId, OzmStatus& status) : OzmReader(manager, pluginId, status) {}
    ~OzmMotionTextReader() override;

    using OzmReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    // eFailure "File not opened" without an open file.
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    // The line the text file reached when the reader noted no place.
    void GetReadStop(OzmReadStop& stop) const override;

protected:
    // A new closed text file of the format.
    virtual OzmMotionTextFile* NewFile() = 0;
    // The import frame-rate record of the IO settings, or null.
    OzmMotionFrameRate* ImportRecord() const;
    // The names ListDuplicateNodeNames gave, as a notice: the status of the
    // refused file stays the reader's.
    static void TellDuplicates(OzmReadReport& report, const OzmString& names);

    std::unique_ptr<OzmMotionTextFile> mFile;
    OzmString mFileName;
};

class OzmReaderAsf : public OzmMotionTextReader
{
public:
    using OzmMotionTextReader::OzmMotionTextReader;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;

protected:
    bool ReadInto(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmAsfFile(); }
};

class OzmReaderAmc : public OzmMotionTextReader
{
public:
    using OzmMotionTextReader::OzmMotionTextReader;
    bool FileOpen(const char* fileName) override;
    using OzmMotionTextReader::FileOpen;
    // Keeps the held skeleton; reads the file's rate, start and frame count
    // into the options.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;

    // The file's name without folder and extension, followed by " 1", " 2"
    // ... while the scene has a stack of that name.
    static OzmString MakeTakeName(OzmScene& scene, const char* fileName);

protected:
    // Runs the option step itself when it has not run since FileOpen.
    bool ReadInto(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmAmcFile(); }

private:
    bool mOptionsRead = false;
};

// Builds the nodes of skeleton below parent (the whole tree), or binds the
// bones to the nodes found below parent when its root bone's node is there;
// the held keys become curves of layer. The skeleton keeps no node.
// False when a node or curve cannot be made. rootNode gets the root bone's
// node.
bool OzmAsfBindOrBuildNodes(OzmAsfSkeleton& skeleton, OzmScene& scene, OzmNode& parent, OzmAnimLayer* layer,
                            bool limits, bool baseTInOffset, bool baseRInPreRotation, bool bind,
                            OzmNode** rootNode = nullptr);
