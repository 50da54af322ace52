#pragma once
// Name-clash strategies of the native and Collada readers and writers:
// encoding marks duplicate names ("_ncl1_" n) so each object of a walk has
// its own name, decoding removes the marks again.

#include "base/name_counts.h"
#include "base/name_handler.h"
#include "base/name_set.h"
#include "base/ozm_string.h"

class OzmObject;

class OzmNameClashStrategy
{
public:
    OzmNameClashStrategy() = default;
    OzmNameClashStrategy(const OzmNameClashStrategy&) = delete;
    OzmNameClashStrategy& operator=(const OzmNameClashStrategy&) = delete;
    virtual ~OzmNameClashStrategy() { Clear(); }

    // Scene walks: true when any name changed.
    virtual bool DecodeScene(OzmObject* scene) = 0;
    virtual bool EncodeScene(OzmObject* scene) = 0;
    virtual bool DecodeName(OzmNameHandler& name);
    virtual bool EncodeName(OzmNameHandler& name, bool keyByNameOnly);
    // Forgets every name seen.
    virtual void Clear();

protected:
    // Marks the handler's current name when key was seen before, sets the
    // name space and records key (recordKey) or the name as marked.
    bool MarkClash(OzmNameHandler& name, const OzmString& key, bool recordKey);
    // Decodes or encodes every object of the list, setting the object's
    // name and name space from the handler.
    bool Walk(OzmObject* const* objects, int count, bool encode, bool useFullName);
    // Decodes the objects of the renamed classes among scene's members.
    bool DecodeRenamedClasses(OzmObject* scene);

    char mSeparator = ':';

private:
    // Each name seen to the count of its marks so far: a hash, since every
    // name of a walk is looked up right after the one before was added.
    OzmNameCounts mNames;
};

// Version-5 files: the ten renamed classes, by name without name space.
class OzmNameClashStrategyOzm5 : public OzmNameClashStrategy
{
public:
    bool DecodeScene(OzmObject* scene) override;
    bool EncodeScene(OzmObject* scene) override;
};

// Version-6 files: as version 5 by full name; shapes keep their names, and
// an object named "SCENE" (any case) gets a process-wide number.
class OzmNameClashStrategyOzm : public OzmNameClashStrategy
{
public:
    bool DecodeScene(OzmObject* scene) override;
    bool EncodeScene(OzmObject* scene) override;
    bool EncodeName(OzmNameHandler& name, bool keyByNameOnly) override;
};

// Collada: every source object; characters Collada forbids are encoded,
// and clashes are keyed by parent name and name.
class OzmNameClashStrategyCollada : public OzmNameClashStrategy
{
public:
    bool DecodeScene(OzmObject* scene) override;
    bool EncodeScene(OzmObject* scene) override;
    bool DecodeName(OzmNameHandler& name) override;
    bool EncodeName(OzmNameHandler& name, bool keyByNameOnly) override;
};
