#pragma once
// The controller grammar of a Collada document without a manager: a
// <morph> (its base, targets and weights) and a <skin> (its joints,
// influences and bind matrices), read and checked before anything is made.
// collada_controller.cpp builds blend shapes and skins from them.

#include <string_view>

#include "base/amatrix.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"

// The names of a source's Name_array, else of its IDREF_array; true when
// from a Name_array.
bool OzmColladaSourceNames(OzmXmlElement source, OzmColladaNames& names);

// A <morph>: the geometry it deforms, its targets in order and their
// weights.
struct OzmColladaMorphData
{
    OzmString mSource;         // the base's id
    OzmColladaNames mTargets;  // geometry ids
    bool mHasWeights = false;  // a MORPH_WEIGHT source is named
    OzmString mWeightsId;      // its id: weights animate by index in it
    OzmColladaSource mWeights;
    bool mWeightsBroken = false;  // the weights cannot be read: why
    OzmString mWhy;
    // The target and weight pairs: the shorter of the two lists.
    int PairCount() const { return mTargets.GetCount() < mWeights.mCount ? mTargets.GetCount() : mWeights.mCount; }
};
void OzmColladaParseMorph(OzmXmlElement morph, OzmColladaMorphData& out);

// A <skin>. Its influences are checked in two steps, as the count of the
// vertices it weighs is checked against its geometry between them: mWhy
// is the first fault found before that check, mLateWhy the first after.
struct OzmColladaSkinData
{
    OzmString mControllerId, mControllerName;  // of the <controller> holding it
    OzmString mSource;                         // the geometry or controller it deforms
    bool mBroken = false;
    OzmString mWhy;
    bool mLateBroken = false;
    OzmString mLateWhy;

    // Influences of the first mVertexCount vertices: vertex i has
    // mVCount[i] tuples of mWidth integers in mV, whose joint index is at
    // mJointOffset and weight index at mWeightOffset. Checked: every count
    // is within its list; the indices are not.
    int mVertexCount = 0;
    int mJointOffset = 0, mWeightOffset = 0, mWidth = 1;
    OzmColladaSource mWeights;
    OzmArray<int> mVCount, mV;

    // Joint names, node sids when mJointsBySid, else node ids.
    OzmColladaNames mJoints;
    bool mJointsBySid = false;
    OzmAMatrix mBindShape;  // the unit matrix when absent or short
    // The inverse bind matrices as written, one per joint from the first;
    // fewer when the array runs short. Without their array (mHasInverseBinds
    // false) a skin has no bind pose.
    bool mHasInverseBinds = false;
    OzmArray<OzmAMatrix> mInverseBinds;
};
void OzmColladaParseSkin(OzmXmlElement skin, OzmColladaSkinData& out);

// A <controller>: its <morph> when it has one, else its first <skin>,
// whose influences are read only once the nodes are (OzmColladaParseSkin).
struct OzmColladaControllerData
{
    enum EKind
    {
        eNone,
        eMorph,
        eSkin
    };
    OzmString mId;
    EKind mKind = eNone;
    OzmColladaMorphData mMorph;  // eMorph
    OzmString mSkinSource;       // eSkin: the id its "source" names
};
// out is filled as made: a new one each time.
void OzmColladaParseController(OzmXmlElement controller, OzmColladaControllerData& out);
