#pragma once
// The process-wide pool of key blocks that keyed curves draw on. The first
// manager creates it and the last one destroys it. Keyed curves are not
// built yet, so there is nothing to pool: both calls do nothing.

inline void OzmKeyBlockPoolCreate() {}
inline void OzmKeyBlockPoolDestroy() {}
