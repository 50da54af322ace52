#pragma once
// OzmLibrary: a document holding asset library objects (materials, shading
// implementations and the like) rather than a scene. Every manager makes
// three: "Ozm Libraries", holding "Ozm System Libraries" and
// "Ozm User   Libraries". A library translates the display texts of its
// assets through a message catalogue of its own, found by the prefix its
// document info names ("LocalizationPrefix") beside the library's files.

#include "base/ozm_string.h"
#include "objects/document.h"

class OzmXliffCatalog;

class OzmLibrary : public OzmDocument
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLibrary* Create(OzmManager* manager, const char* name);
    static OzmLibrary* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The manager's three libraries, typed; null when it has none.
    static OzmLibrary* RootOf(const OzmManager* manager);
    static OzmLibrary* SystemOf(const OzmManager* manager);
    static OzmLibrary* UserOf(const OzmManager* manager);
    // The document as a library, or null.
    static OzmLibrary* Cast(OzmObject* object);

    // "SystemLibrary" of the document info; false without info or property.
    bool IsSystemLibrary() const;
    // "LocalizationPrefix" of the document info; "OZMASSET" when it is
    // missing or empty; "" without document info.
    OzmString GetLocalizationPrefix() const;
    // The catalogue, made (and handed to the manager) on first use; set up
    // from the prefix and loaded once.
    OzmXliffCatalog* GetLocalizationCatalog();
    // The folder of the first "xlf" file whose name starts with prefix and
    // a '-' (one dash, whether prefix brings it or not), among the folders
    // the manager's external references give for this library; "" when
    // there is none.
    OzmString FindLocalizationFolder(const char* prefix) const;

    // The catalogue's translation when its current table holds id; else the
    // manager's.
    const char* Localize(const char* id, const char* defaultText = nullptr) const override;
    void InitializeFrom(const OzmObject* source) override;
    // Takes the catalogue back from the manager and deletes it.
    void TearDown(bool recursive) override;

protected:
    OzmLibrary(OzmManager* manager, const char* name) : OzmDocument(manager, name) {}
    ~OzmLibrary() override;

private:
    void DropCatalog();

    OzmXliffCatalog* mCatalog = nullptr;
};
