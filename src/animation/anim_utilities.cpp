#include "animation/anim_utilities.h"

namespace
{
thread_local OzmPtrPairSet* tTimeWarpSet = nullptr;
}

void OzmAnimUtilities::SetTimeWarpSet(OzmPtrPairSet* set)
{
    tTimeWarpSet = set;
}

OzmPtrPairSet* OzmAnimUtilities::GetTimeWarpSet()
{
    return tTimeWarpSet;
}
