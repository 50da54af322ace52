#pragma once
// The animation stack a writer saves or exports as a scene's current one.
// "ActiveAnimStackName" names it; when that is empty or names no stack, the
// stack the caller made current (OzmScene::SetCurrentAnimationStack) is
// taken, so that setting the current stack alone survives a save; else the
// first stack. Neither function fills the scene's current-stack cache.

#include "base/ozm_string.h"

class OzmAnimStack;
class OzmScene;

// The first stack whose name is the non-empty "ActiveAnimStackName"; null
// when none is.
OzmAnimStack* OzmNamedAnimStack(OzmScene& scene);

// The named stack, else the one made current, else the first; null without
// stacks.
OzmAnimStack* OzmExportAnimStack(OzmScene& scene);

// The current stack's name as a file saves it: "ActiveAnimStackName" when
// it names a stack or none was made current (a load then takes the first),
// else the name of the stack made current.
OzmString OzmSavedCurrentStackName(OzmScene& scene);
