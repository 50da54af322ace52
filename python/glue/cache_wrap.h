#pragma once
// The hand-written sample transfers of OzmCache
// (python/sip/geometry/cache.sip). Included through the module's header
// code, after the SIP API.

class OzmCache;
class OzmTime;

// The values of count points of the channel at time, as a flat list of
// floats (three a point, for a double vector channel) or of ints (an int
// channel). No more points than the channel holds there are asked for, and
// only the values read come back; a read that fails gives an empty list.
// A new reference, or null with an exception set.
PyObject* ozmCacheRead(const OzmCache& cache, int channel, const OzmTime& time, unsigned count);

// Writes count points from data (a list of count x 3 numbers for a double
// vector channel, count ints for an int channel). A list that is too short
// (ValueError) or an item that does not convert (TypeError, ValueError for
// an int beyond 32 bits) is refused before anything is written. 1 or 0 for
// the write's result, -1 with an exception set.
int ozmCacheWrite(OzmCache& cache, int channel, const OzmTime& time, PyObject* data, unsigned count);
