#pragma once
// OzmProceduralGeometry: geometry that another application generates; the
// SDK only carries the object and its properties through.

#include "geometry/geometry.h"

class OzmProceduralGeometry : public OzmGeometry
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eUnknown; }

protected:
    OzmProceduralGeometry(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}
};
