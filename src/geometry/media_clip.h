#pragma once
// OzmMediaClip: the abstract base of objects that stand for an external media
// file (video and audio clips): the file's absolute and relative names and
// the playback settings all media share.

#include "base/color.h"
#include "base/ozm_string.h"
#include "objects/object.h"

class OzmMediaClip : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    enum EAccessMode
    {
        eDisk = 0,
        eMemory = 1,
        eDiskAsync = 2
    };

    // The class is abstract: always null.
    static OzmMediaClip* Create(OzmManager* manager, const char* name);

    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;

    // ---- Virtual operations (in this order) ------------------------------

    // Original format true, original file name empty; properties are kept.
    virtual void Reset();
    // False for a null or empty name.
    virtual bool SetFileName(const char* name);
    virtual bool SetRelativeFileName(const char* name);

    OzmString GetFileName() const;
    OzmString GetRelativeFileName() const;
    // Alpha is always 1.
    OzmColor GetColor() const;
    // Alpha is dropped.
    void SetColor(const OzmColor& color);
    double GetPlaySpeed() const { return PlaySpeed.Get(); }
    void SetPlaySpeed(double speed);
    OzmTime GetClipIn() const { return ClipIn.Get(); }
    void SetClipIn(OzmTime time);
    OzmTime GetClipOut() const { return ClipOut.Get(); }
    void SetClipOut(OzmTime time);
    OzmTime GetOffset() const { return Offset.Get(); }
    void SetOffset(OzmTime time);
    bool GetFreeRunning() const { return FreeRunning.Get(); }
    void SetFreeRunning(bool state);
    bool GetLoop() const { return Loop.Get(); }
    void SetLoop(bool state);
    bool GetMute() const { return Mute.Get(); }
    void SetMute(bool state);
    EAccessMode GetAccessMode() const { return EAccessMode(AccessMode.Get()); }
    void SetAccessMode(EAccessMode mode);

    // Filled by readers of older files. Null empties the name.
    void SetOriginalFilename(const char* name);
    const OzmString& GetOriginalFilename() const { return mOriginalFilename; }
    void SetOriginalFormat(bool state) { mOriginalFormat = state; }
    bool GetOriginalFormat() const { return mOriginalFormat; }

    OzmPropertyDouble3 Color;
    OzmPropertyOzmTime ClipIn;
    OzmPropertyOzmTime ClipOut;
    OzmPropertyOzmTime Offset;
    OzmPropertyDouble1 PlaySpeed;
    OzmPropertyBool1 FreeRunning;
    OzmPropertyBool1 Loop;
    OzmPropertyBool1 Mute;
    OzmPropertyEnum AccessMode;

protected:
    OzmMediaClip(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;

private:
    OzmPropertyString mPath;
    OzmPropertyString mRelPath;
    OzmString mOriginalFilename;
    bool mOriginalFormat = true;
};
