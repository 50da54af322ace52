/*
 * Ties the wrappers of a scene's settings to the scene's wrapper, and drops evaluation views once
 * a scene is cleared.
 */
#include "sipAPIozm.h"

#include "glue/scene_wrap.h"

#include "glue/node_wrap.h"
#include "scenegraph/scene.h"

PyObject* ozmSceneSettingsView(PyObject* sceneWrapper, void* settings, const sipTypeDef* type, int which)
{
    const int kSettingsKey = -0x7e30;
    PyObject* view = sipConvertFromType(settings, type, NULL);
    if (view)
    {
        // Each setting needs its own key, as a second reference under the same key would replace
        // the first.
        sipKeepReference(sceneWrapper, kSettingsKey - which, view);
        sipKeepReference(view, -kSettingsKey, sceneWrapper);
    }
    return view;
}

void ozmClearScene(OzmScene* scene, bool baseOnly)
{
    // The qualified call bypasses virtual dispatch, so a re-implementation is not entered again.
    if (baseOnly)
        scene->OzmScene::Clear();
    else
        scene->Clear();
    ozmDetachSceneEvaluationViews(scene);
}
