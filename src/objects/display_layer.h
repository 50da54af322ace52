#pragma once
// OzmDisplayLayer: an exclusive collection that groups objects for display
// with a colour and three switches; an object is in at most one layer.

#include "objects/collection.h"

class OzmDisplayLayer : public OzmCollectionExclusive
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    // The default of "Color".
    static const OzmDouble3 sColorDefault;

    static OzmDisplayLayer* Create(OzmManager* manager, const char* name);
    static OzmDisplayLayer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    OzmPropertyDouble3 Color;
    OzmPropertyBool1 Show;
    OzmPropertyBool1 Freeze;
    OzmPropertyBool1 LODBox;

protected:
    OzmDisplayLayer(OzmManager* manager, const char* name) : OzmCollectionExclusive(manager, name) {}
};
