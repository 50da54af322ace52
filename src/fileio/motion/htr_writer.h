#pragma once
// OzmWriterHtr exports the skeleton below the scene's selected root node as
// an HTR file in millimetres and degrees: each joint's rotation offset and
// pre-rotation are its base position, and every frame is written as the
// translation and rotation on top of them. A rest pose named after the pose
// parent gives the base positions back when the scene has one. The scene is
// only evaluated, never changed.

#include "fileio/exporter.h"
#include "fileio/motion/htr_file.h"
#include "fileio/motion/motion_text_writer.h"
#include "fileio/reader.h"

class OzmWriterHtr : public OzmMotionTextWriter
{
public:
    using OzmMotionTextWriter::OzmMotionTextWriter;
    void GetWriteOptions() override;
    // A leaf whose name without namespace holds "_End": never a segment.
    static bool IsEndNode(OzmNode* node);

protected:
    bool WriteFrom(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmHtrFile(); }
};
