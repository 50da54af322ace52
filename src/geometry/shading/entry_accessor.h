#pragma once
// Entry accessors: short-lived views of one side of one binding-table entry
// as one kind. They test whether the side is of their kind, stamp their
// kind on it and name it. The kind texts are what entries store and files
// carry, so they never change:
//
//   OzmEntryAccessor   "OzmUnknownEntry"   a new entry's kind
//   OzmSemanticEntry   "OzmSemanticEntry"  a shader parameter
//   OzmPropertyEntry   "OzmPropertyEntry"  a property of the shading object ("|" path)
//   OzmConstantEntry   "OzmConstantEntry"  a constant of the implementation
//   OzmOperatorEntry   "OzmOperatorEntry"  a binding operator, by "TargetName"
//   OzmBindingsEntry   "OzmBindingsEntry"  a binding table, by "TargetName"
//
// The entry must outlive the accessor; the accessor owns nothing.

class OzmBindingTableEntry;

class OzmEntryAccessor
{
public:
    static const char* const sKind;

    // With create, the side is stamped with the unknown kind, whatever
    // class is being built: the subclasses stamp their own kind afterwards.
    OzmEntryAccessor(OzmBindingTableEntry* entry, bool asSource, bool create);
    virtual ~OzmEntryAccessor() = default;

    // The entry is there and its side is of this accessor's kind.
    virtual bool IsValid() const;
    // Stamps this accessor's kind on the side; false without an entry.
    virtual bool MarkEntry();
    virtual const char* GetEntryTypeName() const { return sKind; }

    // Names the side, only while IsValid.
    void SetText(const char* text);

    bool IsSource() const { return mAsSource; }
    OzmBindingTableEntry* GetEntry() const { return mEntry; }

protected:
    // For subclasses: nothing stamped here.
    OzmEntryAccessor(OzmBindingTableEntry* entry, bool asSource) : mEntry(entry), mAsSource(asSource) {}
    // With create, stamps the subclass's kind unless the side has it.
    void StampOwnKind(bool create);

    OzmBindingTableEntry* mEntry;
    bool mAsSource;
};

class OzmSemanticEntry : public OzmEntryAccessor
{
public:
    static const char* const sKind;
    OzmSemanticEntry(OzmBindingTableEntry* entry, bool asSource, bool create) : OzmEntryAccessor(entry, asSource)
    {
        StampOwnKind(create);
    }
    const char* GetEntryTypeName() const override { return sKind; }
    // Names the side whatever its kind.
    void SetSemantic(const char* text);
};

class OzmPropertyEntry : public OzmEntryAccessor
{
public:
    static const char* const sKind;
    OzmPropertyEntry(OzmBindingTableEntry* entry, bool asSource, bool create) : OzmEntryAccessor(entry, asSource)
    {
        StampOwnKind(create);
    }
    const char* GetEntryTypeName() const override { return sKind; }
};

class OzmConstantEntry : public OzmEntryAccessor
{
public:
    static const char* const sKind;
    OzmConstantEntry(OzmBindingTableEntry* entry, bool asSource, bool create) : OzmEntryAccessor(entry, asSource)
    {
        StampOwnKind(create);
    }
    const char* GetEntryTypeName() const override { return sKind; }
};

class OzmOperatorEntry : public OzmEntryAccessor
{
public:
    static const char* const sKind;
    OzmOperatorEntry(OzmBindingTableEntry* entry, bool asSource, bool create) : OzmEntryAccessor(entry, asSource)
    {
        StampOwnKind(create);
    }
    const char* GetEntryTypeName() const override { return sKind; }
};

class OzmBindingsEntry : public OzmEntryAccessor
{
public:
    static const char* const sKind;
    OzmBindingsEntry(OzmBindingTableEntry* entry, bool asSource, bool create) : OzmEntryAccessor(entry, asSource)
    {
        StampOwnKind(create);
    }
    const char* GetEntryTypeName() const override { return sKind; }
};
