/*
 * Holds what is loaded from a .3ds file and declares the calls that fill and query it.
 * Ftk3dsInitDatabase comes first, then Ftk3dsCreateDatabase reads the tree; index queries
 * afterwards refresh the list they need and hand out pointers into that tree, good until
 * Ftk3dsReleaseDatabase. Mesh settings and background are copied out into objects of their own,
 * each with its own release call, so they outlive the database. Failures go to the toolkit's
 * shared error state, which callers check after a call.
 */
#pragma once
// One opened .3ds file as the toolkit sees it: its chunk tree and the
// indexes of named objects, materials and keyframer nodes, rebuilt when
// stale; the scene-wide mesh settings and background; and the keyframer
// hierarchy that gives every node header its parent's name.

#include <cstddef>
#include <cstdint>

#include "fileio/3ds/3dsftk/ftk3ds.h"

struct Ftk3dsDatabase
{
    // Owned by the database; the three lists below only point into this tree.
    Ftk3dsChunk* top;
    // While a flag is false, the matching update call returns at once with the old list. Code that
    // adds or removes such chunks must set it, or the list keeps pointing at chunks that may be
    // gone.
    bool objectsStale;
    bool materialsStale;
    bool nodesStale;
    Ftk3dsNameList* objects;
    Ftk3dsNameList* materials;
    Ftk3dsNameList* nodes;
};

struct Ftk3dsColor
{
    float r, g, b;
};

struct Ftk3dsMeshSet
{
    float masterScale;
    float loShadowBias;
    float rayBias;
    int16_t shadowMapSize;
    float shadowFilter;
    Ftk3dsColor ambientLight;
    Ftk3dsPoint oConsts;
};

enum
{
    kFtk3dsNoBackground = 0,
    kFtk3dsSolidBackground = 1,
    kFtk3dsGradientBackground = 2,
    kFtk3dsBitmapBackground = 3
};

struct Ftk3dsBackground
{
    // The structure's own copy of the name, freed by Ftk3dsReleaseBackground; null when the file
    // names no bitmap.
    char* bitmap;
    Ftk3dsColor solid;
    float gradPercent;
    Ftk3dsColor gradTop;
    Ftk3dsColor gradMid;
    Ftk3dsColor gradBottom;
    int type;
};

void Ftk3dsInitDatabase(Ftk3dsDatabase** database);
void Ftk3dsCreateDatabase(Ftk3dsFile* file, Ftk3dsDatabase* database);
void Ftk3dsReleaseDatabase(Ftk3dsDatabase** database);
void Ftk3dsUpdateObjectList(Ftk3dsDatabase* database);
void Ftk3dsUpdateMaterialList(Ftk3dsDatabase* database);
void Ftk3dsUpdateNodeList(Ftk3dsDatabase* database);
uint32_t Ftk3dsMaterialCount(Ftk3dsDatabase* database);
Ftk3dsChunk* Ftk3dsGetMaterialChunk(Ftk3dsDatabase* database, uint32_t index);
Ftk3dsChunk* Ftk3dsGetNodeChunkByIndex(Ftk3dsDatabase* database, uint32_t n, int32_t tag);

void Ftk3dsInitMeshSet(Ftk3dsMeshSet** settings);
void Ftk3dsGetMeshSet(Ftk3dsDatabase* database, Ftk3dsMeshSet** settings);
void Ftk3dsReleaseMeshSet(Ftk3dsMeshSet** settings);
void Ftk3dsInitBackground(Ftk3dsBackground** background);
void Ftk3dsGetBackground(Ftk3dsDatabase* database, Ftk3dsBackground** background);
void Ftk3dsReleaseBackground(Ftk3dsBackground** background);

// --- Keyframer hierarchy ------------------------------------------------------------

struct Ftk3dsHierarchyEntry
{
    uint16_t nodeId;
    int32_t nodeTag;
    char* name;
    char* instanceName;
    int16_t parentId;
    Ftk3dsHierarchyEntry* next;
};

// Run by Ftk3dsCreateDatabase once the whole tree has been read.
void Ftk3dsResolveHierarchy(Ftk3dsChunk** top);
int Ftk3dsIsNodeTag(int32_t tag);
bool Ftk3dsBuildHierarchyList(Ftk3dsChunk* top);
bool Ftk3dsAddHierarchyEntry(Ftk3dsChunk* node);
Ftk3dsHierarchyEntry* Ftk3dsNewHierarchyEntry();
void Ftk3dsNumberHierarchyEntries();
Ftk3dsHierarchyEntry* Ftk3dsFindHierarchyEntry(uint16_t id);
uint16_t Ftk3dsGetNodeId(Ftk3dsChunk* node);
void Ftk3dsSetParentNames(Ftk3dsChunk* top);
void Ftk3dsAddParentName(Ftk3dsChunk* header, const char* text);
void Ftk3dsFreeHierarchyList();
void Ftk3dsResetHierarchyList();
uint32_t Ftk3dsNodeCountByTag(Ftk3dsDatabase* database, int32_t tag);
void Ftk3dsNodeNamesByTag(Ftk3dsDatabase* database, int32_t tag, Ftk3dsStringList** names);
void Ftk3dsFindNodeByName(Ftk3dsDatabase* database, const char* name, int32_t tag, Ftk3dsChunk** node);
void Ftk3dsGetParentName(Ftk3dsChunk* header, char* buffer, size_t size);
