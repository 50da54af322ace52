/*
 * Writes the bytes to a scratch file and reads them into a scene with the given reader. If that
 * succeeds and the root has a single child, some of that child's children are selected and the
 * scene is written out, and a successful write is read into a second scene. One status serves all
 * the stages, so it is cleared before each result that is checked. Reader and writer may refuse
 * their input, but may not report success and leave an error.
 */
#pragma once
// What the marker-file targets share: the bytes as a file of the format,
// read through its reader; a scene read whole is written back out through
// the format's writer and read again.

#include <string>

#include "fileio/io_settings.h"
#include "fileio/motion/marker_formats.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// The extra arguments go to both reader constructions, never to the writer.
template <class Reader, class Writer, class... More>
int OzmFuzzMarkerFile(const uint8_t* data, size_t size, const char* extension, More... more)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/in." + extension;
    const std::string out = scratch.Path() + "/out." + extension;
    OzmFuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    OzmManager* manager = OzmManager::Create();
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    bool read = false;
    {
        Reader reader(*manager, 0, status, more...);
        reader.SetIOSettings(settings);
        OZM_FUZZ_CHECK(reader.FileOpen(path.c_str()), "the file did not open");
        reader.GetReadOptions(true);
        // Cleared here so that the check below sees errors from Read alone.
        status.Clear();
        read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    OzmNode* reference = scene->GetRootNode()->GetChildCount() == 1 ? scene->GetRootNode()->GetChild(0) : nullptr;
    if (read && reference)
    {
        // At most 64 children are selected, which bounds the work on a large scene.
        for (int i = 0; i < reference->GetChildCount() && i < 64; ++i) reference->GetChild(i)->SetSelected(true);
        status.Clear();
        Writer writer(*manager, 0, status);
        writer.SetIOSettings(settings);
        writer.GetWriteOptions();
        // Set after GetWriteOptions, so the short frame count is the last value given before
        // writing.
        settings->SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
        OZM_FUZZ_CHECK(writer.FileCreate(out.c_str()), "the output did not open");
        const bool written = writer.Write(scene);
        OZM_FUZZ_CHECK(!written || !status.Error(), status.GetErrorString());
        writer.FileClose();
        if (written)
        {
            OzmScene* again = OzmScene::Create(manager, "again");
            status.Clear();
            Reader back(*manager, 0, status, more...);
            back.SetIOSettings(settings);
            OZM_FUZZ_CHECK(back.FileOpen(out.c_str()), "the written file did not open");
            // Not every value survives text (infinities do not): reading
            // back only must not fault.
            back.Read(again);
            back.FileClose();
        }
    }
    // The readers and the writer have left their scopes by now, so none outlives the manager it
    // was built on.
    manager->Destroy();
    return 0;
}
