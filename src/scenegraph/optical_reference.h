#pragma once
// OzmOpticalReference: the node attribute of the node that gathers the
// markers of one optical capture (the marker readers hang every marker node
// below one). It adds nothing to the attribute base but its kind.

#include "scenegraph/node_attribute.h"

class OzmOpticalReference : public OzmNodeAttribute
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmOpticalReference* Create(OzmManager* manager, const char* name);
    static OzmOpticalReference* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmStringList GetTypeFlags() const override;
    EType GetAttributeType() const override { return eOpticalReference; }

protected:
    OzmOpticalReference(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
};
