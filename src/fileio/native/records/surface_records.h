#pragma once
// The content of NURBS curve and surface (both kinds), patch, trimmed
// surface and boundary records, shared by the native file versions. Each
// version gives its wording and layout through an OzmSurfaceDialect and
// reaches its own reader and writer through the host callbacks.

#include "fileio/native/records/geometry_records.h"

class OzmBoundary;
class OzmIO;
class OzmManager;
class OzmNurbs;
class OzmNurbsCurve;
class OzmNurbsSurface;
class OzmObject;
class OzmPatch;
class OzmScene;
class OzmTrimNurbsSurface;

// Where the versions part.
struct OzmSurfaceDialect
{
    // The NURBS messages whose wording differs.
    const char* mNurbUnknownV;
    const char* mNurbPoints;
    const char* mNurbVKnot;
    // A NURBS knot field may hold more values than the knots (the rest are
    // ignored); otherwise it must hold exactly the knots.
    bool mNurbKnotsAtLeast;
    // The form of both directions of a NURBS surface without "Form".
    int mSurfaceDefaultForm;
    // "NurbVersion" 100 or below calls periodic forms closed.
    bool mOlderNurbClosedIsPeriodic;
    // "Rational" and the trimmed surface's "FlipNormals" are written as
    // bools, not ints.
    bool mBoolFlags;
    // The geometry's targets follow its layer section ("Shape" fields).
    bool mEmbeddedShapes;
    // Texture layer elements have records of their own.
    bool mTextureElements;
};

extern const OzmSurfaceDialect kOzmSurfaceDialect6;
extern const OzmSurfaceDialect kOzmSurfaceDialect7;

struct OzmSurfaceReading
{
    OzmIO& mIO;
    OzmStatus& mStatus;
    const OzmGeometryReadOptions& mOptions;
    OzmObject* mContainer;  // where embedded targets are created
    const OzmSurfaceDialect& mDialect;
    // Reads the properties a record carries after its content; null when
    // the caller read them before it.
    void (*mReadProperties)(void* host, OzmObject& object) = nullptr;
    void* mHost = nullptr;
};

struct OzmSurfaceWriting
{
    OzmIO& mIO;
    OzmManager& mManager;
    OzmStatus& mStatus;
    const OzmSurfaceDialect& mDialect;
    int mExportVersion;
    void (*mWriteProperties)(void* host, const OzmObject& object) = nullptr;
    // Refuses the record being written; null: text fails the status.
    void (*mRefuse)(void* host, const char* text) = nullptr;
    void* mHost = nullptr;
};

// Readers answer false when the object cannot be kept; the trimmed-surface
// and boundary writers answer false when they wrote nothing.
namespace OzmSurfaceRecords {
void WriteNurbsCurve(OzmSurfaceWriting& writing, const OzmNurbsCurve& curve);
bool ReadNurbsCurve(OzmSurfaceReading& reading, OzmNurbsCurve& curve);
void WriteNurbsSurface(OzmSurfaceWriting& writing, const OzmNurbsSurface& surface);
bool ReadNurbsSurface(OzmSurfaceReading& reading, OzmNurbsSurface& surface);
void WriteNurbs(OzmSurfaceWriting& writing, const OzmNurbs& nurbs);
bool ReadNurbs(OzmSurfaceReading& reading, OzmNurbs& nurbs);
void WritePatch(OzmSurfaceWriting& writing, const OzmPatch& patch);
bool ReadPatch(OzmSurfaceReading& reading, OzmPatch& patch);
bool WriteTrimNurbsSurface(OzmSurfaceWriting& writing, const OzmTrimNurbsSurface& trimmed);
bool ReadTrimNurbsSurface(OzmSurfaceReading& reading, OzmTrimNurbsSurface& trimmed);
bool WriteBoundary(OzmSurfaceWriting& writing, const OzmBoundary& boundary);
}  // namespace OzmSurfaceRecords

// Every trimmed surface of scene groups its boundaries into regions again
// (files store no regions, only the boundaries' outer flags).
void OzmRebuildTrimRegions(OzmScene* scene);
