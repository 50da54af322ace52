/*
 * Turns the two-letter kind of a connection record into flags for its two ends, and makes a
 * connection only where it does not exist yet.
 */
#include "fileio/native/records/connection_records.h"

#include <cstring>

#include "objects/object.h"

bool OzmParseConnectionKind(const char* kind, OzmConnectionKind& parsed)
{
    if (!kind || std::strlen(kind) != 2) return false;
    static const char* const kKinds[] = {"OO", "OD", "OP", "EP", "PO", "PP"};
    bool known = false;
    for (const char* word : kKinds) known = known || std::strcmp(kind, word) == 0;
    if (!known) return false;
    // Written only once the word is known, so a rejected kind leaves parsed untouched: "OP" gives
    // an object source and a property destination.
    parsed.mSourceIsProperty = kind[0] == 'P';
    parsed.mDestinationIsProperty = kind[1] == 'P';
    parsed.mSourceIsDocument = kind[0] == 'E';
    return true;
}

bool OzmConnectOnce(OzmObject& source, const OzmProperty& sourceProperty, OzmObject& destination,
                    const OzmProperty& destinationProperty)
{
    OzmProperty target = destinationProperty.IsValid() ? destinationProperty : destination.RootProperty;
    // A valid source property takes precedence; source itself is then not connected.
    if (sourceProperty.IsValid())
    {
        if (target.IsConnectedSrcProperty(sourceProperty)) return false;
        return target.ConnectSrcProperty(sourceProperty);
    }
    if (target.IsConnectedSrcObject(&source)) return false;
    return target.ConnectSrcObject(&source);
}
