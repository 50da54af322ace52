#pragma once
// OzmProperty: the handle of one typed, named, hierarchical property. It is a
// plain (table, id) value that owns nothing: the property lives in a
// property table (objects/property_table.h) - an object's table, a class
// root table or a data type's table - and two handles to the same table and
// id denote the same property. A handle whose search found nothing keeps
// its table with id -1; it is invalid but still names its owner.
//
// Handle rule (base/handle_table.h, as for every value handle): the handle
// holds its table's slot and serial, never the table's address. Once the
// table is gone (its object, scene or manager destroyed, a data type freed)
// every handle of it is invalid and answers as a default-constructed one:
// "", 0, null, false, an invalid property. Checking costs one array read.
// A property removed from a live table leaves its handles pointing at an id
// the table no longer holds, which every lookup answers as absent.
//
// Reads and writes ask the owning object first (OzmObject::OnPropertyEvent)
// when the table has an initialised owner; class root and data-type tables
// have none. Values convert between value types as OzmTypeCopy does.

#include <type_traits>

#include "base/amatrix.h"
#include "base/double_tuples.h"
#include "base/handle_table.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "base/ozm_types.h"
#include "objects/blob.h"
#include "objects/connection_point.h"
#include "objects/data_type.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/property_flags.h"
#include "objects/property_reference.h"

class OzmAnimCurve;      // bodies in animation/property_animation.cpp
class OzmAnimCurveNode;  // bodies in animation/property_animation.cpp
class OzmAnimLayer;      // bodies in animation/property_animation.cpp
class OzmAnimStack;      // bodies in animation/property_animation.cpp
class OzmClassId;
class OzmCriteria;
class OzmObject;
class OzmPropertyInfo;
class OzmPropertyTable;

class OzmProperty
{
public:
    OzmProperty() : mTable{0, 0}, mId(-1) {}
    explicit OzmProperty(const OzmPropertyReference& reference) : OzmProperty(reference.mTable, reference.mId) {}
    // A null table gives the invalid handle.
    OzmProperty(OzmPropertyTable* table, int id);

    // ---- Creation and destruction ----------------------------------------

    // The child of parent named name. With checkForDuplicate an existing
    // child of that name (compared case-sensitively) is returned as it is,
    // whatever its data type, and wasFound is set. A null label leaves the
    // label unset. Invalid for an invalid parent, data type or name.
    static OzmProperty Create(const OzmProperty& parent, const OzmDataType& dataType, const char* name,
                              const char* label = "", bool checkForDuplicate = true, bool* wasFound = nullptr);
    // The same under the object's root property; invalid for a null object.
    static OzmProperty Create(OzmObject* object, const OzmDataType& dataType, const char* name, const char* label = "",
                              bool checkForDuplicate = true, bool* wasFound = nullptr);
    // A new child of parent with source's data type, name, label, limits,
    // the flags eStatic to eHidden and enumeration texts; not its value.
    static OzmProperty CreateFrom(const OzmProperty& parent, const OzmProperty& source, bool checkForDuplicate = true);
    static OzmProperty CreateFrom(OzmObject* object, const OzmProperty& source, bool checkForDuplicate = true);

    // Removes the property from its table and makes this handle invalid.
    // A property that the handle's table inherits (an object's property
    // declared by its class) is refused: removing it would remove it from
    // every object of the class. Children are left in place.
    bool Destroy();
    // Destroys the descendants depth first, then the property; false when
    // anything was refused.
    bool DestroyRecursively();
    // Destroys every child recursively and keeps the property.
    bool DestroyChildren();

    // ---- Lookup and navigation -------------------------------------------

    OzmProperty Find(const char* name, bool caseSensitive = true) const;
    OzmProperty Find(const char* name, const OzmDataType& dataType, bool caseSensitive = true) const;
    // The descendant at a "|"-separated path; only the last name is tested
    // against the data type.
    OzmProperty FindHierarchical(const char* path, bool caseSensitive = true) const;
    OzmProperty FindHierarchical(const char* path, const OzmDataType& dataType, bool caseSensitive = true) const;

    OzmProperty GetParent() const;
    OzmProperty GetChild() const;
    OzmProperty GetSibling() const;
    OzmProperty GetFirstDescendent() const;
    OzmProperty GetNextDescendent(const OzmProperty& descendent) const;
    // False unless both handles refer to the same table.
    bool IsChildOf(const OzmProperty& parent) const;
    bool IsDescendentOf(const OzmProperty& ancestor) const;

    bool IsValid() const { return mId != -1 && GetTable() != nullptr; }
    bool IsRoot() const { return mId == 0 && GetTable() != nullptr; }

    // Opens and closes the create-or-find bracket of the table, which makes
    // repeated find-or-create calls logarithmic.
    void BeginCreateOrFindProperty();
    void EndCreateOrFindProperty();

    // ---- Definition (shared by every table that inherits the property) ---

    // The root property of an object's table is named after the object.
    OzmString GetName() const;
    // The names from below the root down to this property, joined by "|".
    OzmString GetHierarchicalName() const;
    // An unset or empty label reads as the name when returnNameIfEmpty.
    OzmString GetLabel(bool returnNameIfEmpty = true) const;
    void SetLabel(const OzmString& label);
    OzmDataType GetPropertyDataType() const;
    // The object whose table this is; null for class root and data-type tables.
    OzmObject* GetOzmObject() const;
    int GetUserTag() const;
    void SetUserTag(int tag);
    void* GetUserDataPtr() const;
    void SetUserDataPtr(void* data);

    // Enumeration texts of eOzmEnum (unique texts) and eOzmEnumList
    // properties; a null text changes nothing.
    int AddEnumValue(const char* text);
    void InsertEnumValue(int index, const char* text);
    void SetEnumValue(int index, const char* text);
    void RemoveEnumValue(int index);
    int GetEnumCount() const;
    // "" for an invalid handle; null for another type or an index outside
    // [0, count).
    const char* GetEnumValue(int index) const;

    // Limits describe the property; writes are not clamped to them. An
    // unset limit reads as 0.
    bool HasMinLimit() const;
    bool HasMaxLimit() const;
    double GetMinLimit() const;
    double GetMaxLimit() const;
    bool SetMinLimit(double limit);
    bool SetMaxLimit(double limit);
    bool SetLimits(double min, double max);
    bool SupportSetLimitAsDouble() const;

    // ---- Flags -----------------------------------------------------------

    bool GetFlag(OzmPropertyFlags::EFlags flag) const;
    bool ModifyFlag(OzmPropertyFlags::EFlags flag, bool value);
    OzmPropertyFlags::EInheritType GetFlagInheritType(OzmPropertyFlags::EFlags flag) const;
    bool SetFlagInheritType(OzmPropertyFlags::EFlags flag, OzmPropertyFlags::EInheritType type);
    // The flag is overridden below the table that declared the property.
    bool ModifiedFlag(OzmPropertyFlags::EFlags flag) const;

    // ---- Values ----------------------------------------------------------

    // The value converted into buffer (which holds a constructed value of type).
    bool Get(void* buffer, EOzmType type) const;
    // Writes the value, converting it. With checkValueEquality a value equal
    // to the one the property inherits is not stored: an own value is
    // dropped so the property inherits again, and an inherited one is left
    // as it is; both count as success.
    bool Set(const void* buffer, EOzmType type, bool checkValueEquality = true);
    OzmPropertyFlags::EInheritType GetValueInheritType() const;
    // eOverride makes the value local; eInherit drops a local value when an
    // ancestor holds one. False otherwise.
    bool SetValueInheritType(OzmPropertyFlags::EInheritType type);
    // The value is held in this table or overrides one held further up.
    bool Modified() const;
    static bool HasDefaultValue(const OzmProperty& property);
    // The values read as this property's value type compare equal.
    bool CompareValue(const OzmProperty& other) const;
    // Writes source's value; false when the value types differ.
    bool CopyValue(const OzmProperty& source);
    // The value read as that type; the type's default when the read fails.
    double GetDouble() const;
    float GetFloat() const;
    OzmBlob GetBlob() const;
    OzmDistance GetDistance() const;
    OzmDouble4x4 GetDouble4x4() const;

    // ---- Animation -------------------------------------------------------
    // The animation classes live in a higher layer and answer through the
    // hooks it installs (objects/property_animation_hooks.h); without them
    // every answer is null or false.

    // The layer's new curve node for this property, which becomes animated;
    // null for a null layer, an invalid or non-animatable property or a
    // layer outside a scene.
    OzmAnimCurveNode* CreateCurveNode(OzmAnimLayer* layer);
    // This property's curve node in the layer, made when create is set and
    // there is none. Null for an invalid property, one without owner or a
    // null layer.
    OzmAnimCurveNode* GetCurveNode(OzmAnimLayer* layer, bool create = false);
    // The same in the first layer of stack (a null stack stands for the
    // first stack of the owner's scene), or in the owner itself when it is
    // a layer. Null when the owner belongs to no scene.
    OzmAnimCurveNode* GetCurveNode(OzmAnimStack* stack, bool create = false);
    // The same with the scene's current stack, else its first one.
    OzmAnimCurveNode* GetCurveNode(bool create = false);
    // The curve of one channel of the curve node named nodeName (this
    // property's node or a node below it) in the layer: channel 0 for a null
    // or empty channel name. With create, the curve node and the curve are
    // made when missing. Null for an invalid property, a null layer, a null
    // or empty node name or a channel name the node does not have.
    OzmAnimCurve* GetCurve(OzmAnimLayer* layer, const char* nodeName, const char* channelName, bool create = false);
    // The forms scripts use: the node is named after this property.
    OzmAnimCurve* GetCurve(OzmAnimLayer* layer, bool create = false);
    OzmAnimCurve* GetCurve(OzmAnimLayer* layer, const char* channelName, bool create = false);
    // The curve node found without creating (in the layer, or in the current
    // stack's first layer for null) animates this property.
    bool IsAnimated(OzmAnimLayer* layer = nullptr) const;

    // ---- Connections -----------------------------------------------------
    // Objects take part through their root property. Connecting and
    // disconnecting ask both owners first (either may refuse) and tell them
    // before and after. eNone stands for eDefault; a type without an origin
    // gets eUser and one without a link kind eReference. Every operation
    // answers false, 0, null or an invalid property for an invalid end.

    bool ConnectSrcObject(OzmObject* object, OzmConnection::EType type = OzmConnection::eNone);
    bool ConnectDstObject(OzmObject* object, OzmConnection::EType type = OzmConnection::eNone);
    bool ConnectSrcProperty(const OzmProperty& property);
    bool ConnectDstProperty(const OzmProperty& property);
    bool DisconnectSrcObject(OzmObject* object);
    bool DisconnectDstObject(OzmObject* object);
    bool DisconnectSrcProperty(const OzmProperty& property);
    bool DisconnectDstProperty(const OzmProperty& property);
    bool IsConnectedSrcObject(const OzmObject* object) const;
    bool IsConnectedDstObject(const OzmObject* object) const;
    bool IsConnectedSrcProperty(const OzmProperty& property) const;
    bool IsConnectedDstProperty(const OzmProperty& property) const;

    // Connected objects in connection order; an empty criteria adds no
    // condition. Out of range: null.
    int GetSrcObjectCount() const;
    int GetSrcObjectCount(const OzmCriteria& criteria) const;
    OzmObject* GetSrcObject(int index = 0) const;
    OzmObject* GetSrcObject(const OzmCriteria& criteria, int index = 0) const;
    // The first from start on whose name is exactly name.
    OzmObject* FindSrcObject(const char* name, int start = 0) const;
    OzmObject* FindSrcObject(const OzmCriteria& criteria, const char* name, int start = 0) const;
    // True when every disconnection succeeded.
    bool DisconnectAllSrcObject();
    bool DisconnectAllSrcObject(const OzmCriteria& criteria);
    int GetDstObjectCount() const;
    int GetDstObjectCount(const OzmCriteria& criteria) const;
    OzmObject* GetDstObject(int index = 0) const;
    OzmObject* GetDstObject(const OzmCriteria& criteria, int index = 0) const;
    // The first destination object that is an instance of classId, read
    // straight off the connections in their order: the answer of
    // GetDstObject(OzmCriteria::ObjectType(classId), 0) without making or
    // finding a filtered view (for lookups on hot paths).
    OzmObject* GetFirstDstObjectOfClass(const OzmClassId& classId) const;
    OzmObject* FindDstObject(const char* name, int start = 0) const;
    OzmObject* FindDstObject(const OzmCriteria& criteria, const char* name, int start = 0) const;
    bool DisconnectAllDstObject();
    bool DisconnectAllDstObject(const OzmCriteria& criteria);

    // Connected properties that are not root properties.
    int GetSrcPropertyCount() const;
    OzmProperty GetSrcProperty(int index = 0) const;
    OzmProperty FindSrcProperty(const char* name, int start = 0) const;
    int GetDstPropertyCount() const;
    OzmProperty GetDstProperty(int index = 0) const;
    OzmProperty FindDstProperty(const char* name, int start = 0) const;

    // Drops the cached views of criteria queries on this property.
    bool ClearConnectCache();

    // ---- Handle ----------------------------------------------------------

    // The live table and the id; the invalid reference once the table is
    // gone, (table, -1) for a failed search.
    OzmPropertyReference GetReference() const
    {
        OzmPropertyTable* table = GetTable();
        return table ? OzmPropertyReference(table, mId) : OzmPropertyReference();
    }
    // Null once the table is gone.
    OzmPropertyTable* GetTable() const { return static_cast<OzmPropertyTable*>(OzmHandleTable::Resolve(mTable)); }
    // -1 once the table is gone.
    int GetId() const { return GetTable() ? mId : -1; }

    // Handles compare by live table and id: every handle of a gone table
    // equals the invalid handle.
    bool operator==(const OzmProperty& other) const { return GetReference() == other.GetReference(); }
    bool operator!=(const OzmProperty& other) const { return !(*this == other); }
    bool operator<(const OzmProperty& other) const;

protected:
    friend class OzmObject;
    // Binds objects' member handles straight from their table's slot.
    friend class OzmDefineRecord;

    // Asks the owner about kind (OzmObject::EPropertyEvent); true without an
    // initialised owner.
    bool Notify(int kind) const;

private:
    OzmProperty(const OzmHandleRef& table, int id) : mTable(table), mId(id) {}
    // The table of a valid handle; null for an invalid one.
    OzmPropertyTable* LiveTable() const { return mId == -1 ? nullptr : GetTable(); }

    // Notify for the handle's table (null: none), looked up again after the
    // owner answered.
    bool NotifyOwner(OzmPropertyTable*& table, int kind) const;

    // The definition found along the chain; null for an invalid handle.
    OzmPropertyInfo* GetInfo() const;
    // Counts a change of the definition in the table that holds it, so
    // what was worked out from that table knows it is stale.
    void NoteDefinitionChange() const;
    bool IsEnumType() const;
    // The table declares the property (no ancestor holds it).
    bool IsOwn(OzmPropertyTable* table) const;
    bool SetLimit(int slot, double limit);
    // Disconnects every source, then every destination, last first, each
    // with its events.
    void DisconnectAllOwn();
    double GetLimit(int slot) const;

    OzmHandleRef mTable;  // the table's slot in the handle table
    int mId;
};

// An object reference as a reference-typed property hands it out.
struct OzmReference
{
    OzmObject* mObject = nullptr;
};

// The value type a typed handle reads its value as.
template <class T>
struct OzmPropertyReadType
{
    static_assert(std::is_enum_v<T>, "no value type for this result");
    static constexpr EOzmType value = eOzmEnum;
};
template <>
struct OzmPropertyReadType<bool>
{
    static constexpr EOzmType value = eOzmBool;
};
template <>
struct OzmPropertyReadType<OzmUChar>
{
    static constexpr EOzmType value = eOzmUChar;
};
template <>
struct OzmPropertyReadType<int>
{
    static constexpr EOzmType value = eOzmInt;
};
template <>
struct OzmPropertyReadType<float>
{
    static constexpr EOzmType value = eOzmFloat;
};
template <>
struct OzmPropertyReadType<double>
{
    static constexpr EOzmType value = eOzmDouble;
};
template <>
struct OzmPropertyReadType<OzmDouble2>
{
    static constexpr EOzmType value = eOzmDouble2;
};
template <>
struct OzmPropertyReadType<OzmDouble3>
{
    static constexpr EOzmType value = eOzmDouble3;
};
template <>
struct OzmPropertyReadType<OzmDouble4>
{
    static constexpr EOzmType value = eOzmDouble4;
};
template <>
struct OzmPropertyReadType<OzmAMatrix>
{
    static constexpr EOzmType value = eOzmDouble4x4;
};
template <>
struct OzmPropertyReadType<OzmString>
{
    static constexpr EOzmType value = eOzmString;
};
template <>
struct OzmPropertyReadType<OzmTime>
{
    static constexpr EOzmType value = eOzmTime;
};
template <>
struct OzmPropertyReadType<OzmBlob>
{
    static constexpr EOzmType value = eOzmBlob;
};
template <>
struct OzmPropertyReadType<OzmDateTime>
{
    static constexpr EOzmType value = eOzmDateTime;
};

// A property handle whose Get reads the value as one value type. It adds
// nothing else: any property can be read through any typed handle, as far
// as the value converts; a failed read gives T's default value.
template <class T>
class OzmPropertyT : public OzmProperty
{
public:
    OzmPropertyT() {}
    OzmPropertyT(const OzmProperty& property) : OzmProperty(property) {}

    T Get() const
    {
        T value{};  // a matrix starts as the identity
        OzmProperty::Get(&value, OzmPropertyReadType<T>::value);
        return value;
    }
};

// A reference-typed property is read as the object connected to it as its
// first source; the owner is told of the read but cannot refuse it.
template <>
class OzmPropertyT<OzmReference> : public OzmProperty
{
public:
    OzmPropertyT() {}
    OzmPropertyT(const OzmProperty& property) : OzmProperty(property) {}

    OzmReference Get() const
    {
        Notify(2);  // before a read
        OzmReference reference;
        reference.mObject = GetSrcObject(0);
        return reference;
    }
};

typedef OzmPropertyT<OzmBool> OzmPropertyBool1;
typedef OzmPropertyT<OzmUChar> OzmPropertyUChar1;
typedef OzmPropertyT<OzmInt> OzmPropertyInteger1;
typedef OzmPropertyT<OzmEnum> OzmPropertyEnum;
typedef OzmPropertyT<OzmFloat> OzmPropertyFloat1;
typedef OzmPropertyT<OzmDouble> OzmPropertyDouble1;
typedef OzmPropertyT<OzmDouble2> OzmPropertyDouble2;
typedef OzmPropertyT<OzmDouble3> OzmPropertyDouble3;
typedef OzmPropertyT<OzmDouble4> OzmPropertyDouble4;
typedef OzmPropertyT<OzmAMatrix> OzmPropertyXMatrix;
typedef OzmPropertyT<OzmString> OzmPropertyString;
typedef OzmPropertyT<OzmBlob> OzmPropertyBlob;
typedef OzmPropertyT<OzmDateTime> OzmPropertyDateTime;
typedef OzmPropertyT<OzmTime> OzmPropertyOzmTime;
typedef OzmPropertyT<OzmReference> OzmPropertyOzmReference;
typedef OzmPropertyT<EOzmQuatInterpMode> OzmPropertyEOzmQuatInterpMode;
typedef OzmPropertyT<EOzmRotationOrder> OzmPropertyEOzmRotationOrder;
