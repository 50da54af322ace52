#pragma once
// The glue of OzmScene (python/sip/scenegraph/scene.sip). Included through
// the class's header code, after the SIP API.

class OzmScene;

// A wrapper of settings that the scene keeps (which: 0 camera, 1 light),
// held by the scene's wrapper under a negative key, so that it is detached
// with the scene, and holding it back. Null with a Python exception set on
// failure.
PyObject* ozmSceneSettingsView(PyObject* sceneWrapper, void* settings, const sipTypeDef* type, int which);

// Clears the scene (baseOnly: the class's own Clear rather than a
// re-implementation) and detaches the evaluation views of the nodes left,
// whose records go with it.
void ozmClearScene(OzmScene* scene, bool baseOnly);
