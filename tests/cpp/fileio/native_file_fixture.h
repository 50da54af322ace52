// Helpers of the native-file tests that save a scene in one version and
// read it back: a scene in a manager of its own, and save and load through
// the writer and reader of each version.
#pragma once

#include <string>
#include <string_view>

#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace native_test {

// A scene in a manager of its own, destroyed with everything in it.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The first node of that name in depth-first order.
    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }
    OzmNode* AddNode(const char* name)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }
    // A new attribute of class T on a new node of the same name.
    template <class T>
    T* Add(const char* name)
    {
        T* attribute = T::Create(scene, name);
        AddNode(name)->SetNodeAttribute(attribute);
        return attribute;
    }
    // The scene's index-th object of class T.
    template <class T>
    T* Find(int index = 0)
    {
        return static_cast<T*>(scene->GetSrcObject(OzmCriteria::ObjectType(T::ClassId), index));
    }
    // The scene's first object of class T with that name.
    template <class T>
    T* Find(const char* name)
    {
        const OzmCriteria criteria = OzmCriteria::ObjectType(T::ClassId);
        for (int i = 0; i < scene->GetSrcObjectCount(criteria); ++i)
        {
            OzmObject* object = scene->GetSrcObject(criteria, i);
            if (std::string_view(object->GetName()) == name) return static_cast<T*>(object);
        }
        return nullptr;
    }
    template <class T>
    int Count()
    {
        return scene->GetSrcObjectCount(OzmCriteria::ObjectType(T::ClassId));
    }

    OzmManager* manager;
    OzmScene* scene;
};

enum class FileKind
{
    eV5,
    eV6Binary,
    eV6Ascii,
    eV7Binary,
    eV7Ascii
};

inline const char* FileKindName(FileKind kind)
{
    switch (kind)
    {
    case FileKind::eV5:
        return "V5";
    case FileKind::eV6Binary:
        return "V6Binary";
    case FileKind::eV6Ascii:
        return "V6Ascii";
    case FileKind::eV7Binary:
        return "V7Binary";
    case FileKind::eV7Ascii:
        return "V7Ascii";
    }
    return "";
}

template <class Writer>
bool WriteWith(Writer& writer, World& world, const std::string& path, OzmIOSettings* settings)
{
    if (settings) writer.SetIOSettings(settings);
    const bool opened = writer.FileCreate(path.c_str());
    const bool written = opened && writer.Write(world.scene);
    const bool closed = writer.FileClose();
    return opened && written && closed;
}

// Saves the world's scene as a file of that kind.
inline bool Save(World& world, const std::string& path, FileKind kind, OzmStatus& status,
                 OzmIOSettings* settings = nullptr)
{
    OzmManager& manager = *world.manager;
    switch (kind)
    {
    case FileKind::eV5:
    {
        OzmWriterOzm5 writer(manager, nullptr, 0, status);
        return WriteWith(writer, world, path, settings);
    }
    case FileKind::eV6Binary:
    case FileKind::eV6Ascii:
    {
        const bool ascii = kind == FileKind::eV6Ascii;
        OzmWriterOzm6 writer(manager, nullptr, ascii ? OzmWriterOzm6::eASCII : OzmWriterOzm6::eBinary, ascii ? 4 : 3,
                             status);
        return WriteWith(writer, world, path, settings);
    }
    case FileKind::eV7Binary:
    case FileKind::eV7Ascii:
    {
        const bool ascii = kind == FileKind::eV7Ascii;
        OzmWriterOzm7 writer(manager, nullptr, ascii ? OzmWriterOzm7::eASCII : OzmWriterOzm7::eBinary, 0, status);
        return WriteWith(writer, world, path, settings);
    }
    }
    return false;
}

template <class Reader>
bool ReadWith(Reader& reader, World& world, const std::string& path, OzmIOSettings* settings)
{
    reader.SetIOSettings(settings);
    const bool read = reader.FileOpen(path.c_str()) && reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// Reads a file of that kind's version into the world's scene; relaxed
// sets the reader's relaxed check.
inline bool Load(World& world, const std::string& path, FileKind kind, OzmStatus& status, bool relaxed = false)
{
    OzmManager& manager = *world.manager;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "in");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed);
    bool read = false;
    if (kind == FileKind::eV5)
    {
        OzmReaderOzm5 reader(manager, nullptr, 0, status);
        read = ReadWith(reader, world, path, settings);
    }
    else if (kind == FileKind::eV6Binary || kind == FileKind::eV6Ascii)
    {
        OzmReaderOzm6 reader(manager, nullptr, 0, status);
        read = ReadWith(reader, world, path, settings);
    }
    else
    {
        OzmReaderOzm7 reader(manager, nullptr, 0, status);
        read = ReadWith(reader, world, path, settings);
    }
    settings->Destroy();
    return read;
}

// Imports a file through the importer, which picks the reader; status
// takes the importer's.
inline bool Import(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    if (settings) importer->SetIOSettings(settings);
    const bool read = importer->Initialize(path.c_str(), -1, settings) && importer->Import(world.scene);
    status = importer->GetStatus();
    importer->Destroy();
    return read;
}

}  // namespace native_test
