#pragma once
// The events that readers and writers of the native format send to the
// manager's plug-ins (OzmManager::NotifyPlugins) around an import or an
// export. Each carries the document being read or written.

#include "objects/event_base.h"

class OzmDocument;

class OzmEventDocument : public OzmEventBase
{
public:
    OzmDocument* mDocument;

protected:
    explicit OzmEventDocument(OzmDocument* document) : mDocument(document) {}
};

// Sent before a document is read.
class OzmEventPreImport : public OzmEventDocument
{
public:
    explicit OzmEventPreImport(OzmDocument* document) : OzmEventDocument(document) {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmEventPreImport"; }
    static int StaticTypeId();
};

// Sent after a document was read successfully.
class OzmEventPostImport : public OzmEventDocument
{
public:
    explicit OzmEventPostImport(OzmDocument* document) : OzmEventDocument(document) {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmEventPostImport"; }
    static int StaticTypeId();
};

// Sent before a document is written.
class OzmEventPreExport : public OzmEventDocument
{
public:
    explicit OzmEventPreExport(OzmDocument* document) : OzmEventDocument(document) {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmEventPreExport"; }
    static int StaticTypeId();
};

// Sent after a write of a document, whether it succeeded or not.
class OzmEventPostExport : public OzmEventDocument
{
public:
    explicit OzmEventPostExport(OzmDocument* document) : OzmEventDocument(document) {}
    int GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "OzmEventPostExport"; }
    static int StaticTypeId();
};
