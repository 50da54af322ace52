#pragma once
// Saving a scene as a version-5, 6 or 7 file and loading a file into
// a fresh manager, as the native-file benchmarks time them; failures are
// printed.

#include <cstdio>
#include <string>

#include "bench_timer.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

inline bool OzmBenchSaveV5(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    OzmStatus status;
    OzmWriterOzm5 writer(*manager, nullptr, 0, status);
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
    ok = writer.FileClose() && ok;
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.GetErrorString());
    return ok;
}

// Through the exporter, with the writer of id writerId (0: version 7
// binary, 3: version 6 binary).
inline bool OzmBenchSave(OzmManager* manager, OzmScene* scene, const std::string& path, int writerId)
{
    OzmExporter* exporter = OzmExporter::Create(manager, "");
    const bool ok = exporter->Initialize(path.c_str(), writerId) && exporter->Export(scene);
    if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), exporter->GetStatus().GetErrorString());
    exporter->Destroy();
    return ok;
}

inline bool OzmBenchSaveV7(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    return OzmBenchSave(manager, scene, path, 0);
}

inline void OzmBenchLoad(const std::string& path)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmImporter* importer = OzmImporter::Create(manager, "");
    if (!importer->Initialize(path.c_str()) || !importer->Import(scene))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), importer->GetStatus().GetErrorString());
    OzmBenchOpaque(scene);
    manager->Destroy();
}
