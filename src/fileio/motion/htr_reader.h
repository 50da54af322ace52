#pragma once
// OzmReaderHtr imports an HTR skeleton motion: the segments as skeleton
// nodes (with their base positions in the rotation offsets and
// pre-rotations), keyed translation, rotation and scaling curves in an
// animation stack named after the file, an "_End" node below each leaf and
// a rest pose of the base positions.

#include "fileio/motion/asf_amc_readers.h"
#include "fileio/motion/htr_file.h"

class OzmReaderHtr : public OzmMotionTextReader
{
public:
    using OzmMotionTextReader::OzmMotionTextReader;
    bool FileOpen(const char* fileName) override;
    using OzmMotionTextReader::FileOpen;
    // The header's frame count and rate go into the options here only, so
    // values the caller changes afterwards are what Read uses.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;

protected:
    // Runs the option step itself when it has not run since FileOpen.
    bool ReadInto(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmHtrFile(); }

private:
    bool mOptionsRead = false;
};
