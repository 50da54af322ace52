#pragma once
// OzmWriterOzm5Impl: the state of one version-5 write and its record
// writers: one "Model" record per node with its attribute's fields
// inline, the "Switcher" and "GoboManager" blocks and the producer
// cameras. The writer driver (writer_ozm5.cpp) builds on it.

#include <vector>

#include "fileio/native/records/record_families.h"
#include "objects/property.h"

class OzmCamera;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmNode;
class OzmNull;
class OzmObject;
class OzmPropertyInfo;
class OzmScene;
class OzmStatus;

class OzmWriterOzm5Impl : public OzmRecordWriter
{
public:
    OzmWriterOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings);

    // One record per node below node, depth first, each before its descendants.
    void WriteModels(OzmNode& node);
    // One producer camera's block of "Settings": the model fields of a
    // hidden wireframe node and the camera record without its type word.
    // The camera's node is left as it is.
    void WriteProducerCamera(OzmCamera& camera);
    static void WriteProducerCamera(void* writer, OzmCamera& camera)
    {
        static_cast<OzmWriterOzm5Impl*>(writer)->WriteProducerCamera(camera);
    }

private:
    void WriteModel(OzmNode& node);
    // Sorts the node's own properties out in one walk for the writers below.
    void SortModelProperties(OzmNode& node);
    void WritePropertyLists(OzmNode& node);
    void WriteUserProperties(OzmNode& node);
    // "Properties": the non-animatable properties of the node (as
    // SortModelProperties found them), then of the attribute its record
    // holds, by name (animatable ones travel in channels).
    void WriteProperties(OzmObject* attribute);
    // The attribute's fields; answers the attribute the record holds: the
    // node's own, or a plain null for none and for kinds the file cannot
    // hold, so that the property block carries that null's fields, as the
    // reader's null takes them, and none a same-named node property owns.
    OzmObject* WriteNodeAttribute(OzmNode& node);
    OzmObject* WritePlainNull(OzmNode& node);
    void WriteModelChannels(OzmNode& node);

    OzmIOSettings* mSettings;
    // The current node's user properties and non-animatable properties in
    // property order, and which data types of the property lists have
    // curves (bits in the lists' order); the arrays keep their room from
    // node to node.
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

public:
    ~OzmWriterOzm5Impl() override;
    OzmWriterOzm5Impl(const OzmWriterOzm5Impl&) = delete;
    OzmWriterOzm5Impl& operator=(const OzmWriterOzm5Impl&) = delete;
};
