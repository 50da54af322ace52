#pragma once
// The version-5 "Model" records as the writer gives them, and the producer
// cameras' blocks that open with the same fields (bodies in
// model_writer.cpp).

#include <vector>

#include "fileio/native/records/record_families.h"
#include "objects/property.h"

class OzmCamera;
class OzmNode;
class OzmNull;
class OzmPropertyInfo;

// What the model records keep from node to node: the current node's user
// properties and non-animatable properties in property order, and which
// data types of the property lists have curves (bits in the lists'
// order); the arrays keep their room from node to node.
struct OzmModelScratch5
{
    OzmModelScratch5() = default;
    ~OzmModelScratch5();
    OzmModelScratch5(const OzmModelScratch5&) = delete;
    OzmModelScratch5& operator=(const OzmModelScratch5&) = delete;

    std::vector<OzmProperty> mUserProperties;
    // With each definition, looked up once.
    struct FixedProperty
    {
        OzmProperty mProperty;
        const OzmPropertyInfo* mInfo;
    };
    std::vector<FixedProperty> mFixedProperties;
    unsigned mAnimatedTypes = 0;
    // A null as the reader makes one of a plain null record, made once.
    OzmNull* mPlainNull = nullptr;
};

namespace OzmVersion5Records {
// One record per node below node, depth first, each before its descendants.
void WriteModels(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmNode& node);
// One producer camera's block of "Settings": the model fields of a hidden
// wireframe node and the camera record without its type word. The
// camera's node is left as it is; the property lists are its node's.
void WriteProducerCamera(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmCamera& camera);
}  // namespace OzmVersion5Records
