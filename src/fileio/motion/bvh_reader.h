#pragma once
// OzmReaderBvh imports a Biovision BVH file as a tree of skeleton nodes with
// translation and rotation curves in an animation stack named after the
// file.

#include "fileio/motion/asf_amc_readers.h"
#include "fileio/motion/bvh_file.h"

class OzmReaderBvh : public OzmMotionTextReader
{
public:
    using OzmMotionTextReader::OzmMotionTextReader;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;

protected:
    bool ReadInto(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmBvhFile(); }
};
