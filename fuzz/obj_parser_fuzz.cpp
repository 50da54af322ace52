// The OBJ grammar alone, with no manager: any text parses or stops with a
// line, and the model it leaves holds together (every index it keeps
// names something it read), whether the parse finished or not. The text
// cut into small chunks reads as the whole text does.
//
// Input: the .obj text, up to a NUL (the obj_reader seeds serve as they
// are).

#include <string>

#include "cpp/fileio/obj/obj_model_text.h"
#include "fileio/obj/obj_parser.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput input(data, size);
    const std::string text = input.TakeText();
    OzmObjModel model;
    OzmReadStop stop;
    const OzmLineOptions options = OzmObjParser::LineOptions();
    const bool ok = OzmObjParser::Parse(text, options, text.size() + 1, model, stop);
    OZM_FUZZ_CHECK(ok || stop.mPlace == OzmReadStop::eLine, "a failed parse names no line");
    {
        // Chunks of a few lines each.
        OzmObjModel chunked;
        OzmReadStop chunkedStop;
        const bool chunkedOk = OzmObjParser::Parse(text, options, 1 + text.size() % 61, chunked, chunkedStop);
        OZM_FUZZ_CHECK(OzmObjModelText(chunked, chunkedOk, chunkedStop) == OzmObjModelText(model, ok, stop),
                       "chunks read otherwise than the whole text");
    }

    const size_t vertices = model.mVertices.size(), uvs = model.mUVs.size(), normals = model.mNormals.size();
    for (const OzmObjFaceCorner& corner : model.mCorners)
    {
        OZM_FUZZ_CHECK(corner.mVertex >= 0 && size_t(corner.mVertex) < vertices, "a corner names no vertex");
        OZM_FUZZ_CHECK(corner.mUV >= -1 && corner.mUV < int(uvs), "a corner names no texture coordinate");
        OZM_FUZZ_CHECK(corner.mNormal >= -1 && corner.mNormal < int(normals), "a corner names no normal");
    }
    int faces = 0;
    for (size_t f = 0; f < model.mFaceStarts.size(); ++f)
        OZM_FUZZ_CHECK(model.mFaceStarts[f] < model.FaceEnd(int(f)), "a face without corners");
    for (size_t r = 0; r < model.mFaceRuns.size(); ++r)
    {
        const OzmObjFaceRun& run = model.mFaceRuns[r];
        OZM_FUZZ_CHECK(run.mFirstFace < model.RunEnd(r), "a run without faces");
        OZM_FUZZ_CHECK(run.mGroup >= 0 && size_t(run.mGroup) < model.mGroups.size(), "a run outside the groups");
        OZM_FUZZ_CHECK(run.mMaterial >= -1 && run.mMaterial < int(model.mMaterials.size()),
                       "a run outside the materials");
        faces += model.RunEnd(r) - run.mFirstFace;
    }
    for (const OzmObjGroup& group : model.mGroups) faces -= group.mFaces;
    OZM_FUZZ_CHECK(faces == 0, "the groups do not count the faces of their runs");
    for (const OzmObjSurface& surface : model.mSurfaces)
        for (int vertex : surface.mControlVertices)
            OZM_FUZZ_CHECK(vertex >= 0 && size_t(vertex) < vertices, "a control vertex names no vertex");
    for (const OzmObjStep& step : model.mSteps)
    {
        const size_t bound = step.mKind == OzmObjStep::eMaterial  ? model.mMaterials.size()
                             : step.mKind == OzmObjStep::eSurface ? model.mSurfaces.size()
                                                                  : 1;
        OZM_FUZZ_CHECK(step.mIndex >= 0 && size_t(step.mIndex) < bound, "a step names nothing");
    }
    return 0;
}
