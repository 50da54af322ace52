#pragma once
// OzmWriterAsf exports the limb tree below the scene's selected root node as
// an Acclaim ASF skeleton and leaves that skeleton in the export frame-rate
// record; OzmWriterAmc then writes the motion of the same skeleton as an
// AMC file. Both evaluate the scene's transforms and leave it unchanged.

#include "fileio/exporter.h"
#include "fileio/motion/amc_file.h"
#include "fileio/motion/motion_text_writer.h"
#include "fileio/reader.h"

class OzmWriterAsf : public OzmMotionTextWriter
{
public:
    using OzmMotionTextWriter::OzmMotionTextWriter;
    void GetWriteOptions() override;

protected:
    bool WriteFrom(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmAsfFile(); }
};

class OzmWriterAmc : public OzmMotionTextWriter
{
public:
    using OzmMotionTextWriter::OzmMotionTextWriter;
    // Keeps the skeleton the ASF export left: it is what this file moves.
    void GetWriteOptions() override;

protected:
    bool WriteFrom(OzmScene& scene) override;
    OzmMotionTextFile* NewFile() override { return new OzmAmcFile(); }
};
