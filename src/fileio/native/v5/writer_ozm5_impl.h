#pragma once
// OzmWriterOzm5Impl: the state of one version-5 write: the shared record
// state the record writers take, and what the model records keep from node
// to node. The writer driver (writer_ozm5.cpp) builds on it.

#include "fileio/native/records/record_families.h"
#include "fileio/native/v5/model_writer.h"

class OzmCamera;
class OzmIOSettings;
class OzmNode;

class OzmWriterOzm5Impl : public OzmRecordWriter
{
public:
    OzmWriterOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings);

    // One record per node below node, depth first, each before its descendants.
    void WriteModels(OzmNode& node) { OzmVersion5Records::WriteModels(*this, mModels, node); }
    // The global settings' hook for the producer cameras' blocks; writer is
    // the write's OzmWriterOzm5Impl.
    static void WriteProducerCamera(void* writer, OzmCamera& camera);

private:
    OzmIOSettings* mSettings;
    OzmModelScratch5 mModels;
};
