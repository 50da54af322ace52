#pragma once
// The process-wide pool of key blocks that keyed curves draw on. The first
// manager creates it and the last one destroys it, through the SDK's
// start-up wiring. No curve draws keys from the pool, so it holds nothing
// and both calls do nothing.

inline void OzmKeyBlockPoolCreate() {}
inline void OzmKeyBlockPoolDestroy() {}
