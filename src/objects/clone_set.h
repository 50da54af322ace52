#pragma once
// OzmCloneSet: what OzmObject::Clone hands on to the classes that clone a
// group of connected objects together; the object graph cloner's map from
// originals to their clones derives from it. The object model only passes
// it along.

class OzmCloneSet
{
public:
    virtual ~OzmCloneSet() = default;
};
