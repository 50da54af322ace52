// Motion records of the keyframer's object, light, spot and camera nodes.

#include <cstring>

#include "fileio/3ds/3dsftk/ftk3ds_objects.h"
#include "fileio/3ds/3dsftk/ftk3ds_records.h"
#include "fileio/3ds/3dsftk/ftk3ds_shared.h"

namespace {
// The starting value SizeTrack writes into each key. The choice must fit the value size passed
// with it: ZAxis copies an Ftk3dsRotation, One an Ftk3dsPoint and Ninety a float, so a smaller
// valueSize would make the copy run past its slot.
enum class Fill
{
    // Writes nothing: the values stay as FTK3DS_ALLOC hands them out, so this choice relies on
    // that memory being zeroed.
    Zero,
    ZAxis,  // rotations: angle 0 about (0, 0, 1)
    One,    // points (1, 1, 1)
    Blank,  // morph names: a single blank
    Ninety  // floats 90
};

// Resets the whole track after freeing, key count and flags included, so that no count outlives
// its arrays.
void FreeTrack(Ftk3dsTrack& track)
{
    Ftk3dsMemFree(track.keyHeaders);
    Ftk3dsMemFree(track.values);
    track = Ftk3dsTrack{};
}

// A track of count keys with zeroed headers and default values; a count of
// 0 leaves the track as it is.
void SizeTrack(Ftk3dsTrack& track, uint32_t count, size_t valueSize, Fill fill)
{
    // Leaving before FreeTrack is what lets the readers call the initialisers with every count 0:
    // a record being reused keeps its tracks until TakeTrack replaces them.
    if (count == 0) return;
    FreeTrack(track);
    track.keys = count;
    track.keyHeaders = static_cast<Ftk3dsKeyHeader*>(FTK3DS_ALLOC(count, sizeof(Ftk3dsKeyHeader)));
    // The hide track comes with size 0. It gets key headers only, and values stays null from the
    // reset in FreeTrack.
    if (valueSize == 0) return;
    unsigned char* values = static_cast<unsigned char*>(FTK3DS_ALLOC(count, valueSize));
    track.values = values;
    for (uint32_t k = 0; k < count; ++k)
    {
        // Values lie packed, key after key: with morph names of 13 bytes, key 2 starts at byte 26.
        unsigned char* v = values + k * valueSize;
        switch (fill)
        {
        case Fill::Zero:
            break;
        case Fill::ZAxis:
        {
            const Ftk3dsRotation r{0, 0, 0, 1};
            std::memcpy(v, &r, sizeof r);
            break;
        }
        case Fill::One:
        {
            const Ftk3dsPoint p{1, 1, 1};
            std::memcpy(v, &p, sizeof p);
            break;
        }
        // Sets the first character only; the NUL behind it is the allocator's zero byte.
        case Fill::Blank:
            v[0] = ' ';
            break;
        case Fill::Ninety:
        {
            const float f = 90.0f;
            std::memcpy(v, &f, sizeof f);
            break;
        }
        }
    }
}

// The decoded track of a node's child of that tag, taken over into track.
void TakeTrack(Ftk3dsChunk* node, int32_t tag, Ftk3dsTrack& track)
{
    Ftk3dsChunk* chunk = ftk3ds::FindChild(node, tag);
    auto* record = chunk ? static_cast<Ftk3dsTrackRecord*>(ftk3ds::Decode(chunk)) : nullptr;
    // Without such a child, or without a record from it, the track keeps what it had; in a fresh
    // motion that is an empty track.
    if (!record) return;
    FreeTrack(track);
    track.flags = record->trackHdr.flags;
    track.keys = record->trackHdr.keyCount;
    track.keyHeaders = record->keyHdrList;
    track.values = record->valueList;
    // The arrays belonged to the record until here. Clearing its pointers and its count leaves the
    // track as their sole owner; otherwise both sides would hold the same memory.
    record->keyHdrList = nullptr;
    record->valueList = nullptr;
    record->trackHdr.keyCount = 0;
}

// Name, flags and parent of a node's header; false without a header.
bool ReadHeader(Ftk3dsChunk* node, char* name, size_t nameSize, char* parent, size_t parentSize, uint16_t* flags1,
                uint16_t* flags2)
{
    Ftk3dsChunk* header = ftk3ds::FindChild(node, kFtk3dsNodeHdr);
    const auto* record = static_cast<const Ftk3dsNodeHdrRecord*>(ftk3ds::Decode(header));
    // The outputs stay untouched in this case. The readers ignore the result and go on to the
    // tracks, so a fresh motion then has an empty name and flags of 0.
    if (!record) return false;
    // Target nodes are read with a null name, since the motion has no field for it.
    if (name) ftk3ds::CopyName(name, nameSize, record->objName);
    *flags1 = record->flags1;
    *flags2 = record->flags2;
    // Room for "name.instance" of two whole names: no parent is too long.
    Ftk3dsGetParentName(header, parent, parentSize);
    return true;
}

// Makes the record only when the caller's pointer is null and otherwise hands the existing one
// back unchanged. Assigning Motion{} nulls the arrays of every track, which FreeTrack reads when a
// track is first sized.
template <class Motion>
Motion* Allocate(Motion** motion)
{
    if (!*motion)
    {
        *motion = static_cast<Motion*>(FTK3DS_ALLOC(1, sizeof(Motion)));
        **motion = Motion{};
    }
    return *motion;
}

// The index-th node of a tag, as the first node of its name (two nodes of
// one name both read the first), and the first node of targetTag with
// that name.
Ftk3dsChunk* NodeByIndex(Ftk3dsDatabase* database, uint32_t index, int32_t tag, int32_t targetTag, Ftk3dsChunk** target)
{
    // The name is read below from the entry at the list's cursor, which this lookup has to leave
    // on the node it found. No other search may come between the two.
    Ftk3dsChunk* nth = Ftk3dsGetNodeChunkByIndex(database, index, tag);
    // On this path *target is not written, so callers must set it to null beforehand.
    if (!nth || Ftk3dsErrorPending()) return nullptr;
    Ftk3dsNameList* nodes = database->nodes;
    const char* name = nodes->list[nodes->cursorAt].name;
    if (!name) return nullptr;
    Ftk3dsNameEntry* first = Ftk3dsFirstEntryNamed(nodes, tag, name);
    if (target)
    {
        // The name is the only link between a node and its target. When no entry matches, the
        // target is null but the node is still returned.
        Ftk3dsNameEntry* aim = Ftk3dsFirstEntryNamed(nodes, targetTag, name);
        *target = aim ? aim->chunk : nullptr;
    }
    return first ? first->chunk : nth;
}
}  // namespace

// --- Initialisers and release -------------------------------------------------------

void Ftk3dsInitObjectMotion(Ftk3dsObjectMotion** motion, uint32_t positions, uint32_t rotations, uint32_t scales,
                            uint32_t morphs, uint32_t hides)
{
    if (!motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // Must be taken before Allocate fills the pointer. Only a new record gets 24, so a later call
    // that adds tracks keeps the morphSmooth already set.
    const bool fresh = !*motion;
    Ftk3dsObjectMotion* m = Allocate(motion);
    if (fresh) m->morphSmooth = 24.0f;
    // Each count acts on its own track. With positions 5 and the rest 0, the position track is
    // replaced by 5 zero points and the other four stay as they are.
    SizeTrack(m->position, positions, sizeof(Ftk3dsPoint), Fill::Zero);
    SizeTrack(m->rotation, rotations, sizeof(Ftk3dsRotation), Fill::ZAxis);
    SizeTrack(m->scale, scales, sizeof(Ftk3dsPoint), Fill::One);
    SizeTrack(m->morph, morphs, sizeof(Ftk3dsMorphName), Fill::Blank);
    SizeTrack(m->hide, hides, 0, Fill::Zero);
}

// New colour keys start at (1, 1, 1) here, whereas Ftk3dsInitSpotMotion starts its own at (0, 0,
// 0).
void Ftk3dsInitOmniMotion(Ftk3dsOmniMotion** motion, uint32_t positions, uint32_t colors)
{
    if (!motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsOmniMotion* m = Allocate(motion);
    SizeTrack(m->position, positions, sizeof(Ftk3dsPoint), Fill::Zero);
    SizeTrack(m->color, colors, sizeof(Ftk3dsPoint), Fill::One);
}

void Ftk3dsInitSpotMotion(Ftk3dsSpotMotion** motion, uint32_t positions, uint32_t colors, uint32_t hotspots,
                          uint32_t falloffs, uint32_t rolls, uint32_t targets)
{
    if (!motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsSpotMotion* m = Allocate(motion);
    SizeTrack(m->position, positions, sizeof(Ftk3dsPoint), Fill::Zero);
    SizeTrack(m->color, colors, sizeof(Ftk3dsPoint), Fill::Zero);
    SizeTrack(m->hotspot, hotspots, sizeof(float), Fill::Ninety);
    SizeTrack(m->falloff, falloffs, sizeof(float), Fill::Ninety);
    SizeTrack(m->roll, rolls, sizeof(float), Fill::Zero);
    SizeTrack(m->target, targets, sizeof(Ftk3dsPoint), Fill::Zero);
}

void Ftk3dsInitCameraMotion(Ftk3dsCameraMotion** motion, uint32_t positions, uint32_t fovs, uint32_t rolls,
                            uint32_t targets)
{
    if (!motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsCameraMotion* m = Allocate(motion);
    SizeTrack(m->position, positions, sizeof(Ftk3dsPoint), Fill::Zero);
    if (fovs)
    {
        // Fill has no choice for 60, so the track is made with Zero and each key is overwritten
        // right after.
        SizeTrack(m->fov, fovs, sizeof(float), Fill::Zero);
        float* values = static_cast<float*>(m->fov.values);
        for (uint32_t k = 0; k < fovs; ++k) values[k] = 60.0f;
    }
    SizeTrack(m->roll, rolls, sizeof(float), Fill::Zero);
    SizeTrack(m->target, targets, sizeof(Ftk3dsPoint), Fill::Zero);
    // The target's flags are reset only together with a new target track; a call with targets 0
    // keeps them.
    if (targets) m->targetFlags1 = m->targetFlags2 = 0;
}

// Frees the arrays first, because the tracks that point to them lie inside the record. The
// caller's pointer ends up null, so a second call does nothing. A null argument is accepted
// without an error, unlike in the initialisers.
void Ftk3dsReleaseObjectMotion(Ftk3dsObjectMotion** motion)
{
    if (!motion || !*motion) return;
    Ftk3dsObjectMotion* m = *motion;
    // Every track of the struct has to be in this list: one added to the struct but not here would
    // leak its arrays.
    for (Ftk3dsTrack* t : {&m->position, &m->rotation, &m->scale, &m->morph, &m->hide}) FreeTrack(*t);
    Ftk3dsMemFree(m);
    *motion = nullptr;
}

void Ftk3dsReleaseOmniMotion(Ftk3dsOmniMotion** motion)
{
    if (!motion || !*motion) return;
    FreeTrack((*motion)->position);
    FreeTrack((*motion)->color);
    Ftk3dsMemFree(*motion);
    *motion = nullptr;
}

void Ftk3dsReleaseSpotMotion(Ftk3dsSpotMotion** motion)
{
    if (!motion || !*motion) return;
    Ftk3dsSpotMotion* m = *motion;
    for (Ftk3dsTrack* t : {&m->position, &m->color, &m->hotspot, &m->falloff, &m->roll, &m->target}) FreeTrack(*t);
    Ftk3dsMemFree(m);
    *motion = nullptr;
}

void Ftk3dsReleaseCameraMotion(Ftk3dsCameraMotion** motion)
{
    if (!motion || !*motion) return;
    Ftk3dsCameraMotion* m = *motion;
    for (Ftk3dsTrack* t : {&m->position, &m->fov, &m->roll, &m->target}) FreeTrack(*t);
    Ftk3dsMemFree(m);
    *motion = nullptr;
}

// --- Counts -------------------------------------------------------------------------

uint32_t Ftk3dsObjectMotionCount(Ftk3dsDatabase* database)
{
    return Ftk3dsNodeCountByTag(database, kFtk3dsObjectNodeTag);
}

uint32_t Ftk3dsOmniMotionCount(Ftk3dsDatabase* database)
{
    return Ftk3dsNodeCountByTag(database, kFtk3dsLightNodeTag);
}

// Spotlights have a node tag apart from that of the other lights, so this count and
// Ftk3dsOmniMotionCount ask for different nodes.
uint32_t Ftk3dsSpotMotionCount(Ftk3dsDatabase* database)
{
    return Ftk3dsNodeCountByTag(database, kFtk3dsSpotlightNodeTag);
}

uint32_t Ftk3dsCameraMotionCount(Ftk3dsDatabase* database)
{
    return Ftk3dsNodeCountByTag(database, kFtk3dsCameraNodeTag);
}

// --- Readers ------------------------------------------------------------------------

void Ftk3dsReadObjectMotion(Ftk3dsChunk* node, Ftk3dsObjectMotion** motion)
{
    if (!node || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // An error still pending from an earlier call stops the read before anything is allocated, and
    // no second error is pushed.
    if (Ftk3dsErrorPending()) return;
    if (node->tag != kFtk3dsObjectNodeTag)
    {
        Ftk3dsPushError(kFtk3dsErrWrongObject);
        return;
    }
    // With all counts 0 this only makes the record if there is none yet. The tracks arrive later
    // through TakeTrack, with the key counts of the file.
    Ftk3dsInitObjectMotion(motion, 0, 0, 0, 0, 0);
    Ftk3dsObjectMotion* m = *motion;
    ReadHeader(node, m->name, sizeof m->name, m->parent, sizeof m->parent, &m->flags1, &m->flags2);
    // This and the other optional parts are set to a default first and overwritten if the child
    // exists, so a reused record cannot keep the pivot, instance name, box or smoothing of an
    // earlier node.
    m->pivot = Ftk3dsPoint{0, 0, 0};
    if (auto* r = static_cast<Ftk3dsPointRecord*>(ftk3ds::Decode(ftk3ds::FindChild(node, kFtk3dsPivot))))
        m->pivot = r->point;
    m->instance[0] = 0;
    if (auto* r = static_cast<Ftk3dsNameRecord*>(ftk3ds::Decode(ftk3ds::FindChild(node, kFtk3dsInstanceName))))
        ftk3ds::CopyName(m->instance, sizeof m->instance, r->name);
    m->boundMin = m->boundMax = Ftk3dsPoint{0, 0, 0};
    if (auto* r = static_cast<Ftk3dsBoundBoxRecord*>(ftk3ds::Decode(ftk3ds::FindChild(node, kFtk3dsBoundBox))))
    {
        m->boundMin = r->min;
        m->boundMax = r->max;
    }
    // Replaces the 24 a new record got from the initialiser: a node without this child reads as 0.
    m->morphSmooth = 0;
    if (auto* r = static_cast<Ftk3dsFloatRecord*>(ftk3ds::Decode(ftk3ds::FindChild(node, kFtk3dsMorphSmooth))))
        m->morphSmooth = r->value;
    TakeTrack(node, kFtk3dsPosTrackTag, m->position);
    TakeTrack(node, kFtk3dsRotTrackTag, m->rotation);
    TakeTrack(node, kFtk3dsSclTrackTag, m->scale);
    TakeTrack(node, kFtk3dsMorphTrackTag, m->morph);
    TakeTrack(node, kFtk3dsHideTrackTag, m->hide);
    // Has to come last, since the names and arrays above are taken from records decoded under this
    // node.
    ftk3ds::ReleaseTree(node);
}

// The node's tag is not compared here, unlike in Ftk3dsReadObjectMotion, so the caller must pass a
// light node.
void Ftk3dsReadOmniMotion(Ftk3dsChunk* node, Ftk3dsOmniMotion** motion)
{
    if (!node || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsInitOmniMotion(motion, 0, 0);
    Ftk3dsOmniMotion* m = *motion;
    ReadHeader(node, m->name, sizeof m->name, m->parent, sizeof m->parent, &m->flags1, &m->flags2);
    TakeTrack(node, kFtk3dsPosTrackTag, m->position);
    TakeTrack(node, kFtk3dsColTrackTag, m->color);
    ftk3ds::ReleaseTree(node);
}

// A null target is allowed: the spot's own tracks are read and the target's parent, flags and
// track stay as they were.
void Ftk3dsReadSpotMotion(Ftk3dsChunk* node, Ftk3dsChunk* target, Ftk3dsSpotMotion** motion)
{
    if (!node || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsInitSpotMotion(motion, 0, 0, 0, 0, 0, 0);
    Ftk3dsSpotMotion* m = *motion;
    ReadHeader(node, m->name, sizeof m->name, m->parent, sizeof m->parent, &m->flags1, &m->flags2);
    TakeTrack(node, kFtk3dsPosTrackTag, m->position);
    TakeTrack(node, kFtk3dsColTrackTag, m->color);
    TakeTrack(node, kFtk3dsHotTrackTag, m->hotspot);
    TakeTrack(node, kFtk3dsFallTrackTag, m->falloff);
    TakeTrack(node, kFtk3dsRollTrackTag, m->roll);
    if (target)
    {
        ReadHeader(target, nullptr, 0, m->targetParent, sizeof m->targetParent, &m->targetFlags1, &m->targetFlags2);
        TakeTrack(target, kFtk3dsPosTrackTag, m->target);
        // The target is a node beside the spot and not a child of it, so releasing the spot's tree
        // would not cover it.
        ftk3ds::ReleaseTree(target);
    }
    ftk3ds::ReleaseTree(node);
}

// Takes the same steps as the spot reader, with a field of view track in place of colour, hotspot
// and falloff.
void Ftk3dsReadCameraMotion(Ftk3dsChunk* node, Ftk3dsChunk* target, Ftk3dsCameraMotion** motion)
{
    if (!node || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (Ftk3dsErrorPending()) return;
    Ftk3dsInitCameraMotion(motion, 0, 0, 0, 0);
    Ftk3dsCameraMotion* m = *motion;
    ReadHeader(node, m->name, sizeof m->name, m->parent, sizeof m->parent, &m->flags1, &m->flags2);
    TakeTrack(node, kFtk3dsPosTrackTag, m->position);
    TakeTrack(node, kFtk3dsFovTrackTag, m->fov);
    TakeTrack(node, kFtk3dsRollTrackTag, m->roll);
    if (target)
    {
        ReadHeader(target, nullptr, 0, m->targetParent, sizeof m->targetParent, &m->targetFlags1, &m->targetFlags2);
        TakeTrack(target, kFtk3dsPosTrackTag, m->target);
        ftk3ds::ReleaseTree(target);
    }
    ftk3ds::ReleaseTree(node);
}

void Ftk3dsGetObjectMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsObjectMotion** motion)
{
    if (!database || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    if (!database->top)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidDatabase);
        return;
    }
    // Only these two kinds of top chunk are accepted; a material library, with kFtk3dsMLibMagic on
    // top, ends in this error.
    if (database->top->tag != kFtk3dsM3dMagic && database->top->tag != kFtk3dsCMagic)
    {
        Ftk3dsPushError(kFtk3dsErrWrongDatabase);
        return;
    }
    // Does not go through NodeByIndex, so objects that share a name are each read from their own
    // node. If no node is found, *motion stays as it was.
    if (Ftk3dsChunk* node = Ftk3dsGetNodeChunkByIndex(database, index, kFtk3dsObjectNodeTag))
        Ftk3dsReadObjectMotion(node, motion);
}

void Ftk3dsGetOmniMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsOmniMotion** motion)
{
    if (!database || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    // A light has no target: the null pointer skips that search, and the tag 0 is not used.
    if (Ftk3dsChunk* node = NodeByIndex(database, index, kFtk3dsLightNodeTag, 0, nullptr))
        Ftk3dsReadOmniMotion(node, motion);
}

void Ftk3dsGetSpotMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsSpotMotion** motion)
{
    if (!database || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* target = nullptr;
    Ftk3dsChunk* node = NodeByIndex(database, index, kFtk3dsSpotlightNodeTag, kFtk3dsLTargetNodeTag, &target);
    // Both nodes are needed here. A spot without a target of its name leaves *motion untouched,
    // and this function pushes no error for it.
    if (node && target) Ftk3dsReadSpotMotion(node, target, motion);
}

void Ftk3dsGetCameraMotionByIndex(Ftk3dsDatabase* database, uint32_t index, Ftk3dsCameraMotion** motion)
{
    if (!database || !motion)
    {
        Ftk3dsPushError(kFtk3dsErrInvalidArg);
        return;
    }
    Ftk3dsChunk* target = nullptr;
    Ftk3dsChunk* node = NodeByIndex(database, index, kFtk3dsCameraNodeTag, kFtk3dsTargetNodeTag, &target);
    // Unlike a spot, a camera is read even when no target was found.
    if (node) Ftk3dsReadCameraMotion(node, target, motion);
}
