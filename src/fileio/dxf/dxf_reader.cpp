#include "fileio/dxf/dxf_reader.h"

#include <string>

#include "fileio/dxf/dxf_parser.h"
#include "fileio/dxf/dxf_scene.h"
#include "fileio/io_settings.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

bool OzmReaderDxf::ReadInto(OzmScene& scene)
{
    OzmDxfScene::Options options;
    if (const OzmIOSettings* settings = GetIOSettings())
    {
        options.mDerivation = settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", 0);
        options.mWeld = settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", true);
        options.mReferenceNode = settings->GetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", true);
    }
    // Blocks are read where INSERTs name them: the whole text is held.
    std::string text;
    mFile.Seek(0);
    const OzmInt64 size = mFile.GetSize();
    if (size > 0)
    {
        text.resize(size_t(size));
        text.resize(mFile.Read(text.data(), text.size()));
    }
    // A file that grew, or whose size was not known, is read on to its end.
    char block[1 << 16];
    for (size_t got; (got = mFile.Read(block, sizeof(block))) > 0;) text.append(block, got);
    OzmDxfParser parser(text.data(), text.size());
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmDxfScene built(report, GetStatus(), ReadStop(), scene);
    return built.Build(parser, options);
}
