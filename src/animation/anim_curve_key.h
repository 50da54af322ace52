#pragma once
// Key handles of animation curves. A handle (OzmAnimCurveKey) holds its own
// time and owns a key implementation made, copied and deleted through the
// process-wide key factory; the implementation holds the key as the curve
// engine stores it (time, value, flags, four data words). The bare base
// handle (OzmAnimCurveKeyBase) carries a time only.

#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "base/hook_new.h"
#include "base/ozm_time.h"

class OzmAnimCurveKeyInterface : public OzmHookAllocated
{
public:
    virtual ~OzmAnimCurveKeyInterface() {}
    virtual void CopyFrom(const OzmAnimCurveKeyInterface& other) = 0;
    virtual void Set(OzmTime time, OzmFloat value) = 0;
    virtual void SetTCB(OzmTime time, OzmFloat value, OzmFloat tension, OzmFloat continuity, OzmFloat bias) = 0;
    virtual OzmFloat GetValue() const = 0;
    virtual void SetValue(OzmFloat value) = 0;
    virtual OzmAnimCurveDef::EInterpolationType GetInterpolation() const = 0;
    virtual void SetInterpolation(OzmAnimCurveDef::EInterpolationType type) = 0;
    virtual OzmAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides) const = 0;
    virtual void SetTangentMode(OzmAnimCurveDef::ETangentMode mode) = 0;
    virtual OzmAnimCurveDef::EWeightedMode GetTangentWeightMode() const = 0;
    virtual void SetTangentWeightMode(OzmAnimCurveDef::EWeightedMode mode, OzmAnimCurveDef::EWeightedMode mask) = 0;
    virtual void SetTangentWeightCompensated(OzmAnimCurveDef::EDataIndex index, OzmFloat weight) = 0;
    virtual OzmAnimCurveDef::EVelocityMode GetTangentVelocityMode() const = 0;
    virtual void SetTangentVelocityMode(OzmAnimCurveDef::EVelocityMode mode, OzmAnimCurveDef::EVelocityMode mask) = 0;
    virtual OzmAnimCurveDef::EConstantMode GetConstantMode() const = 0;
    virtual void SetConstantMode(OzmAnimCurveDef::EConstantMode mode) = 0;
    virtual OzmFloat GetDataFloat(OzmAnimCurveDef::EDataIndex index) const = 0;
    virtual void SetDataFloat(OzmAnimCurveDef::EDataIndex index, OzmFloat value) = 0;
    virtual void SetTangentVisibility(OzmAnimCurveDef::ETangentVisibility visibility) = 0;
    virtual OzmAnimCurveDef::ETangentVisibility GetTangentVisibility() const = 0;
    virtual void SetBreak(bool on) = 0;
    virtual bool GetBreak() const = 0;
    virtual OzmTime GetTime() const = 0;
    virtual void SetTime(OzmTime time) = 0;
};

class OzmAnimCurveKeyImplementation : public OzmAnimCurveKeyInterface
{
public:
    // The default key: time 0, value 0, cubic auto time-independent, slopes
    // 0, weights one third, velocities 0.
    OzmAnimCurveKeyImplementation();
    explicit OzmAnimCurveKeyImplementation(const VFCurveKey& key) : mKey(key) {}

    void CopyFrom(const OzmAnimCurveKeyInterface& other) override;
    void Set(OzmTime time, OzmFloat value) override;
    void SetTCB(OzmTime time, OzmFloat value, OzmFloat tension, OzmFloat continuity, OzmFloat bias) override;
    OzmFloat GetValue() const override { return mKey.mValue; }
    void SetValue(OzmFloat value) override { mKey.mValue = value; }
    OzmAnimCurveDef::EInterpolationType GetInterpolation() const override;
    void SetInterpolation(OzmAnimCurveDef::EInterpolationType type) override;
    OzmAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides) const override;
    void SetTangentMode(OzmAnimCurveDef::ETangentMode mode) override;
    OzmAnimCurveDef::EWeightedMode GetTangentWeightMode() const override;
    void SetTangentWeightMode(OzmAnimCurveDef::EWeightedMode mode, OzmAnimCurveDef::EWeightedMode mask) override;
    void SetTangentWeightCompensated(OzmAnimCurveDef::EDataIndex index, OzmFloat weight) override;
    OzmAnimCurveDef::EVelocityMode GetTangentVelocityMode() const override;
    void SetTangentVelocityMode(OzmAnimCurveDef::EVelocityMode mode, OzmAnimCurveDef::EVelocityMode mask) override;
    OzmAnimCurveDef::EConstantMode GetConstantMode() const override;
    void SetConstantMode(OzmAnimCurveDef::EConstantMode mode) override;
    OzmFloat GetDataFloat(OzmAnimCurveDef::EDataIndex index) const override;
    void SetDataFloat(OzmAnimCurveDef::EDataIndex index, OzmFloat value) override;
    void SetTangentVisibility(OzmAnimCurveDef::ETangentVisibility visibility) override;
    OzmAnimCurveDef::ETangentVisibility GetTangentVisibility() const override;
    void SetBreak(bool on) override;
    bool GetBreak() const override;
    OzmTime GetTime() const override { return OzmTime(mKey.mTime); }
    void SetTime(OzmTime time) override { mKey.mTime = time.Get(); }

    // The key as the curve engine takes it.
    const VFCurveKey& GetKey() const { return mKey; }
    VFCurveKey& GetKey() { return mKey; }

private:
    // Weights one third and velocities 0, weighted and velocity modes off:
    // what a key that becomes cubic starts from.
    void ResetCubicData();

    VFCurveKey mKey;
};

// The process-wide hooks that make, copy and delete key implementations.
class OzmAnimCurveKeyFactory
{
public:
    typedef OzmAnimCurveKeyInterface* (*CreateFunc)();
    typedef OzmAnimCurveKeyInterface* (*CopyFunc)(const OzmAnimCurveKeyInterface* other);
    typedef void (*DeleteFunc)(OzmAnimCurveKeyInterface* key);

    static OzmAnimCurveKeyInterface* Create();
    // Null for a null source.
    static OzmAnimCurveKeyInterface* Copy(const OzmAnimCurveKeyInterface* other);
    static void Delete(OzmAnimCurveKeyInterface* key);

    // A null hook restores the default one.
    static void SetCreate(CreateFunc create);
    static void SetCopy(CopyFunc copy);
    static void SetDelete(DeleteFunc remove);
    // The three defaults, as the class registration installs them.
    static void InstallDefaults();

    static OzmAnimCurveKeyInterface* CreateDefault();
    // A copy holding the source's key; an implementation of another kind
    // gives its time, value and attributes through the interface.
    static OzmAnimCurveKeyInterface* CreateCopy(const OzmAnimCurveKeyInterface* other);
    static void DeleteDefault(OzmAnimCurveKeyInterface* key);
};

class OzmAnimCurveKeyBase : public OzmHookAllocated
{
public:
    OzmAnimCurveKeyBase() {}
    // The other key's stored time, not its GetTime.
    OzmAnimCurveKeyBase(const OzmAnimCurveKeyBase& other) : mTime(other.mTime) {}
    OzmAnimCurveKeyBase& operator=(const OzmAnimCurveKeyBase& other)
    {
        mTime = other.mTime;
        return *this;
    }
    virtual ~OzmAnimCurveKeyBase() {}
    virtual OzmTime GetTime() const { return mTime; }
    virtual void SetTime(const OzmTime& time) { mTime = time; }

    // The key data of a full key; null for a bare base key. Curves read
    // a key through this only, never past the object.
    virtual OzmAnimCurveKeyInterface* GetImplementation() const { return nullptr; }

    OzmTime mTime;
};

class OzmAnimCurveKey : public OzmAnimCurveKeyBase
{
public:
    OzmAnimCurveKey();
    explicit OzmAnimCurveKey(OzmTime time);
    OzmAnimCurveKey(OzmTime time, OzmFloat value);
    // Time from other.GetTime(), key data copied through the factory.
    OzmAnimCurveKey(const OzmAnimCurveKey& other);
    OzmAnimCurveKey& operator=(const OzmAnimCurveKey& other);
    ~OzmAnimCurveKey() override;

    OzmAnimCurveKeyInterface* GetImplementation() const override { return mImpl; }

    // The handle's time, then the key data's Set.
    void Set(OzmTime time, OzmFloat value);
    void SetTCB(OzmTime time, OzmFloat value, OzmFloat tension = 0.0f, OzmFloat continuity = 0.0f,
                OzmFloat bias = 0.0f);
    OzmFloat GetValue() const;
    void SetValue(OzmFloat value);
    OzmAnimCurveDef::EInterpolationType GetInterpolation() const;
    void SetInterpolation(OzmAnimCurveDef::EInterpolationType type);
    OzmAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides = false) const;
    void SetTangentMode(OzmAnimCurveDef::ETangentMode mode);
    OzmAnimCurveDef::EWeightedMode GetTangentWeightMode() const;
    void SetTangentWeightMode(OzmAnimCurveDef::EWeightedMode mode,
                              OzmAnimCurveDef::EWeightedMode mask = OzmAnimCurveDef::eWeightedAll);
    OzmAnimCurveDef::EVelocityMode GetTangentVelocityMode() const;
    void SetTangentVelocityMode(OzmAnimCurveDef::EVelocityMode mode,
                                OzmAnimCurveDef::EVelocityMode mask = OzmAnimCurveDef::eVelocityAll);
    OzmAnimCurveDef::EConstantMode GetConstantMode() const;
    void SetConstantMode(OzmAnimCurveDef::EConstantMode mode);
    OzmFloat GetDataFloat(OzmAnimCurveDef::EDataIndex index) const;
    void SetDataFloat(OzmAnimCurveDef::EDataIndex index, OzmFloat value);
    void SetTangentVisibility(OzmAnimCurveDef::ETangentVisibility visibility);
    OzmAnimCurveDef::ETangentVisibility GetTangentVisibility() const;
    void SetBreak(bool on);
    bool GetBreak() const;

private:
    OzmAnimCurveKeyInterface* mImpl;
};
