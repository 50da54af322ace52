/*
 * Flattens a parsed model, its success flag and its stop into one string, so that a test can
 * compare two parses with a single string comparison. The parts are written in a fixed order, and
 * the elements of each list in the order the model holds them, so a different order counts as a
 * difference too. The model is only read, and the stop adds text only when the parse failed.
 */
#pragma once
// Everything an OBJ parse leaves, as text: two parses that read the same
// give the same text, and a difference shows where they part.

#include <string>

#include "fileio/obj/obj_parser.h"
#include "fileio/read/read_report.h"

inline std::string OzmObjModelText(const OzmObjModel& model, bool ok, const OzmReadStop& stop)
{
    std::string text = ok ? "ok\n" : "failed\n";
    auto add = [&](const char* name, double value) {
        text += name;
        text += ' ';
        // std::to_string writes a double with six decimals, so 0.5 becomes "0.500000" and values
        // that differ only beyond the sixth decimal give the same text.
        text += std::to_string(value);
        text += '\n';
    };
    if (!ok)
        text += "at " + std::to_string(stop.mAt) + ' ' + std::to_string(int(stop.mPlace)) + ' ' +
                std::string(stop.mWhy.Buffer()) + '\n';
    // Each component ends up on a line of its own: the first after the record's name, the others
    // after blanks.
    for (const OzmVector4& v : model.mVertices) add("v", v[0]), add(" ", v[1]), add(" ", v[2]), add(" ", v[3]);
    for (const OzmVector2& v : model.mUVs) add("vt", v[0]), add(" ", v[1]);
    for (const OzmVector4& v : model.mNormals) add("vn", v[0]), add(" ", v[1]), add(" ", v[2]);
    add("vp", model.mParamVertices);
    add("recognised", double(model.mRecognised));
    if (model.mAllUVs) text += "every corner names a uv\n";
    for (size_t f = 0; f < model.mFaceStarts.size(); ++f)
    {
        text += "f";
        // A face is a range of the shared corner list, from its entry in mFaceStarts up to but not
        // including FaceEnd. Indices are printed as stored, so an absent uv or normal shows as -1.
        for (int c = model.mFaceStarts[f]; c < model.FaceEnd(int(f)); ++c)
        {
            const OzmObjFaceCorner& corner = model.mCorners[size_t(c)];
            text += ' ' + std::to_string(corner.mVertex) + '/' + std::to_string(corner.mUV) + '/' +
                    std::to_string(corner.mNormal);
        }
        text += '\n';
    }
    for (const OzmObjFaceRun& run : model.mFaceRuns)
        text += "run " + std::to_string(run.mFirstFace) + ' ' + std::to_string(run.mGroup) + ' ' +
                std::to_string(run.mSmoothing) + ' ' + std::to_string(run.mMaterial) + '\n';
    for (const OzmObjGroup& group : model.mGroups)
        text += "g " + group.mName + ' ' + std::to_string(group.mFaces) + (group.mAllNormals ? " normals\n" : "\n");
    for (const std::string& material : model.mMaterials) text += "usemtl " + material + '\n';
    // The step's text comes last because it may hold blanks, and even a line feed of its own.
    for (const OzmObjStep& step : model.mSteps)
        text += "step " + std::to_string(step.mLine) + ' ' + std::to_string(int(step.mKind)) + ' ' +
                std::to_string(step.mIndex) + ' ' + step.mText + '\n';
    for (const OzmObjSurface& surface : model.mSurfaces)
    {
        text += "surf " + surface.mGroup + ' ' + std::to_string(surface.mMaterial);
        for (int vertex : surface.mControlVertices) text += ' ' + std::to_string(vertex);
        text += '\n';
    }
    return text;
}
