#pragma once
// The process-wide cache of object criteria, released by the last manager.
// Criteria are not built yet, so nothing is cached and the release does
// nothing.

inline void OzmDestroyCriteriaCache() {}
