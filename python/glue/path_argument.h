#pragma once
// OzmPathArgument: how a path or file name comes in from Python
// (python/sip/base/path_argument.sip). Included through the wrappers'
// header code, after the SIP API.

#include "base/ozm_string.h"

class OzmPathArgument
{
public:
    OzmPathArgument() : mNull(true) {}
    explicit OzmPathArgument(const char* text) : mText(text), mNull(false) {}
    operator const char*() const { return mNull ? nullptr : mText.Buffer(); }

private:
    OzmString mText;
    bool mNull;
};

// True when object can stand for a path: None, a str, bytes or a bytearray.
bool ozmIsPathObject(PyObject* object);

// The path object stands for; null with a Python exception set when its
// text cannot be encoded or holds a NUL.
OzmPathArgument* ozmNewPathArgument(PyObject* object);

// A preset path of the IO settings: a path object as above but None, or an
// OzmString. A NUL, which would cut the path short, raises ValueError; any
// other object raises TypeError naming signature. Null with a Python
// exception set on error.
OzmPathArgument* ozmNewPresetPath(PyObject* object, const char* signature);

// The path as the str it came in as, None for a null path.
PyObject* ozmPathArgumentToPython(const OzmPathArgument& path);
