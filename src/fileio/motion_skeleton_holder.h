#pragma once
// OzmMotionHeldSkeleton: a skeleton that a motion-file reader or writer
// leaves in the frame-rate record of its IO settings for the next one (an
// ASF import for the AMC import that follows). The formats derive their own
// skeletons from it; the record only owns and releases them.

#include "base/hook_new.h"

class OzmMotionHeldSkeleton : public OzmHookAllocated
{
public:
    OzmMotionHeldSkeleton() = default;
    OzmMotionHeldSkeleton(const OzmMotionHeldSkeleton&) = delete;
    OzmMotionHeldSkeleton& operator=(const OzmMotionHeldSkeleton&) = delete;
    virtual ~OzmMotionHeldSkeleton() = default;
};
