#pragma once
// The glue of the evaluator's results (python/sip/scenegraph/anim_evaluator.sip).
// Included through the wrappers' type header code, after the SIP API.

class OzmEvaluationResult;

// A wrapper of the result's value (OzmAMatrix, OzmVector4 or
// OzmPropertyValue by its kind) that follows the evaluator's cache. The
// wrapper does not own the value: a capsule it keeps owns the result, which
// goes with the wrapper. Takes the result, even on failure; null with a
// Python exception on failure.
PyObject* ozmWrapEvaluationResult(OzmEvaluationResult* result);
// Before Python destroys or releases a property value: when the value is an
// evaluator's result, the result lets go of it.
void ozmForgetEvaluationResult(PyObject* self);
