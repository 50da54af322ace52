#pragma once
// OzmImporter: the object that drives a reader through one import. Readers
// and the plug-in registry only pass it along; its operations come with
// the importer itself, which replaces this declaration.

class OzmImporter
{
public:
    OzmImporter() = delete;
};
