#pragma once
// The connection records of native files ("C" in version 7, "Connect" in
// version 6): the kinds, and the step that makes one connection once. The
// versions differ in how a record names its ends (ids or record names);
// each resolves them and hands the ends here.

#include "objects/property.h"

class OzmObject;

// The kinds a record may carry: "OO", "OD", "OP", "EP", "PO", "PP" (no
// longer word). False for any other kind.
struct OzmConnectionKind
{
    bool mSourceIsProperty = false;
    bool mDestinationIsProperty = false;
    // "EP": the source is the document being read.
    bool mSourceIsDocument = false;
};
bool OzmParseConnectionKind(const char* kind, OzmConnectionKind& parsed);

// Connects source (or sourceProperty, when valid) to destination's root
// property (or destinationProperty, when valid) unless that connection
// exists already. True when it was made now.
bool OzmConnectOnce(OzmObject& source, const OzmProperty& sourceProperty, OzmObject& destination,
                    const OzmProperty& destinationProperty);
