#include "fileio/motion/motion_export_status.h"

#include <cstdio>

#include "objects/status.h"

void OzmFailNoMotionRoot(OzmStatus& status, const char* text)
{
    // The root is the first selected node on the chain of only children
    // below the scene root.
    status.SetCode(OzmStatus::eFailure,
                   "%s: select the skeleton's root node (the scene root must lead to it through nodes with a "
                   "single child)",
                   text);
}

void OzmWarnNoMotionFrames(OzmStatus& status, int count)
{
    if (count > 0) return;
    char text[200];
    std::snprintf(text, sizeof(text),
                  "No frame was written: \"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount\" is %d; set it "
                  "to the number of frames to export",
                  count);
    status.AddWarning(text);
}
