#pragma once
// OzmWriterBvh exports the animated skeleton below the scene's selected
// root node as a Biovision BVH file: the joint tree with offsets, then one
// line of values per frame, rotations as Zrotation Xrotation Yrotation.

#include "fileio/exporter.h"
#include "fileio/motion/bvh_file.h"
#include "fileio/motion/motion_text_writer.h"
#include "fileio/reader.h"

class OzmWriterBvh : public OzmMotionTextWriter
{
public:
    using OzmMotionTextWriter::OzmMotionTextWriter;
    void GetWriteOptions() override;
    // A leaf that is an only child and brings no motion of its own (or is
    // named "..._End") is written as an End Site.
    static bool IsEndSite(OzmNode* node);

protected:
    bool WriteFrom(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmBvhFile(); }
};
