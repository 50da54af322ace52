#include "fileio/obj/obj_reader.h"

#include "base/ozm_task_pool.h"
#include "fileio/io_settings.h"
#include "fileio/obj/obj_parser.h"
#include "fileio/obj/obj_scene.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/mapped_file.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kCorrupted = "File is corrupted (or invalid)";

// Unmapping a large file takes a while: a worker does it while the scene
// is built. Waits for it when it goes. Its pages are let go first: that
// leaves the other threads free to fault in new memory meanwhile, which an
// unmap of a full mapping would hold up until it ends.
class Unmapping final : public OzmTask
{
public:
    explicit Unmapping(OzmPlatformMappedFile& mapping) : mMapping(mapping) {}
    ~Unmapping() { OzmTaskPool::Wait(*this); }
    void Run() override
    {
        mMapping.Release(0, mMapping.Size());
        mMapping.Close();
    }

private:
    OzmPlatformMappedFile& mMapping;
};
}  // namespace

bool OzmReaderObj::ReadInto(OzmScene& scene)
{
    const OzmIOSettings* settings = const_cast<OzmReaderObj*>(this)->GetIOSettings();
    const bool referenceNode =
        settings ? settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true) : true;
    bool result = mFile.Seek(0) == 0;
    if (!result)
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
    else
    {
        OzmObjModel model;
        // A file large enough to be parsed in chunks is mapped whole; any
        // other is read in blocks.
        OzmPlatformMappedFile mapping;
        Unmapping unmapping(mapping);
        // A user's stream is never asked for its size: it may not seek.
        const OzmInt64 size = mFile.IsStreamMode() ? 0 : mFile.GetSize();
        bool parsed;
        if (size > 0 && OzmObjParser::ChunkBytes(OzmUInt64(size)) && mFile.MapContents(mapping))
        {
            parsed = OzmObjParser::Parse(
                std::string_view(reinterpret_cast<const char*>(mapping.Data()), mapping.Size()), model, ReadStop());
            // The model holds copies of the text it keeps.
            OzmTaskPool::Submit(unmapping);
        }
        else
        {
            OzmLineReader lines(OzmObjParser::LineOptions());
            lines.Open(mFile);
            parsed = OzmObjParser::Parse(lines, model, ReadStop());
        }
        if (!parsed) GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        // What was met before a fault is still taken, as it was read.
        OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
        OzmObjScene built(report, scene, mFileName);
        result = built.Build(model, parsed, referenceNode) && parsed;
        if (result && model.mRecognised == 0) NoteNothingRecognised("OBJ");
    }
    // Textures are read as material connections already: no layer
    // elements to convert.
    return result;
}
