#pragma once
// OzmExporter: the object that drives a writer through one export. Writers
// and the plug-in registry only pass it along; its operations come with
// the exporter itself, which replaces this declaration.

class OzmExporter
{
public:
    OzmExporter() = delete;
};
