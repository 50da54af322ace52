#pragma once
// The "Takes" section of version-6 files, both ways: one take per animation
// stack, each holding the legacy channels of every object animated in the
// stack's first layer, with the take's time warps; read back into stacks,
// layers, curve nodes and curves. The drivers call them after the
// connections; what they need of the read or write beyond the IO comes in
// a small struct.

#include <functional>
#include <string_view>

#include "base/ozm_array.h"

class OzmIO;
class OzmManager;
class OzmNode;
class OzmObject;
class OzmPtrPairSet;
class OzmScene;
class OzmStatus;
class OzmString;
class OzmTakeInfo;
class OzmThumbnail;

namespace OzmVersion6Records {
struct TakeReading
{
    OzmIO& mIO;
    OzmStatus& mStatus;
    // Each channel's further layers are baked, through its time warp, into
    // the take's first layer.
    bool mMergeLayersAndTimeWarps = false;
    // The object a record's full name ("Model::Box") stands for; null for none.
    std::function<OzmObject*(std::string_view)> mFindRecord;
    // The "Thumbnail" field of the current block of an IO as a new
    // thumbnail; null for none.
    std::function<OzmThumbnail*(OzmIO&)> mReadThumbnail;
};

// The selected takes of the "Takes" section into stacks of their names;
// the scene's current stack becomes current when it names a take read.
// False when a take could not be read.
bool ReadTakes(const TakeReading& reading, OzmScene& scene, OzmArray<OzmTakeInfo*>& takes, const OzmString& current);

struct TakeWriting
{
    OzmIO& mIO;
    OzmStatus& mStatus;
    OzmManager& mManager;
    // The written scene's root node: never a take's object.
    const OzmObject* mRoot = nullptr;
    // The "Thumbnail" field of the current block; nothing for null.
    std::function<void(const OzmThumbnail*)> mWriteThumbnail;
};

// One take per animation stack but "Default" whose take is selected, with
// the channels of its first layer; a stack without a layer is a take
// without channels. The takes written are added to written (owned by the
// caller) for the header summary.
void WriteTakes(const TakeWriting& writing, OzmScene& scene, OzmArray<OzmTakeInfo*>& written);
// The takes the header summary lists: those the main section holds, each
// with the "Thumbnail" field writeThumbnail writes.
void WriteSummaryTakes(OzmIO& io, const OzmArray<OzmTakeInfo*>& written, const std::function<void()>& writeThumbnail);

// Shared by the two ways (take_writer.cpp):
// The node of the scene's camera switcher; null for none.
OzmNode* SwitcherNode(const OzmScene& scene);
// The codec forgets the take's time-warp channels (id to legacy node) and
// each goes back to its curve; the set is left empty.
void ReleaseTimeWarps(OzmPtrPairSet& warps);
}  // namespace OzmVersion6Records
