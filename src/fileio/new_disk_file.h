#pragma once
// A disk file for readers that keep C-style records: made with the SDK's
// allocator and ended with OzmDeleteDiskFile.

class OzmDiskFile;

// A new, closed disk file.
OzmDiskFile* OzmNewDiskFile();
// Ends a file made by OzmNewDiskFile (closing it when open); null is accepted.
void OzmDeleteDiskFile(OzmDiskFile* file);
