#pragma once
// The glue of OzmNode (python/sip/scenegraph/node.sip): views of the
// evaluator's cache record of a node. A later evaluation that recomputes the
// record changes what an earlier view shows, and the same field is the same
// Python object. Included through the module's header code, after the SIP
// API.

class OzmNode;
class OzmScene;

// Wraps a field of the node's evaluation record as a view; 0 to 4 name the
// field. Null with a Python exception on failure.
PyObject* ozmNodeEvaluationView(PyObject* nodeWrapper, OzmNode* node, void* field, const sipTypeDef* type, int which);

// Detaches the views handed out from the records of the scene's evaluator
// and of the manager's default one: clearing a scene deletes them.
void ozmDetachSceneEvaluationViews(OzmScene* scene);
