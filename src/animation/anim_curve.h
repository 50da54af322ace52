#pragma once
// Animation curves: the keyed functions of time that users see. The one
// concrete class, OzmAnimCurveVFCurve, owns a VFCurve and forwards every
// key, tangent and evaluation operation to it, checking indices and
// answering fixed defaults where the engine has nothing. It registers under
// the OzmAnimCurve class id, so every curve made through OzmAnimCurve (or
// read from a file) is one and reports that id.
//
// The extrapolation settings live in the curve (authoritative) and are
// copied into the engine by every setter, by GetVFCurve and by Store.

#include "animation/anim_curve_key.h"
#include "animation/curve/vf_curve.h"
#include "base/time_span.h"
#include "objects/object.h"

class OzmAnimFieldIO;
class OzmScene;

class OzmAnimCurveBase : public OzmObject
{
public:
    enum EExtrapolationType : int
    {
        eConstant = 1,
        eRepetition = 2,
        eMirrorRepetition = 3,
        eKeepSlope = 4
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    // The class has no allocate function: always null.
    static OzmAnimCurveBase* Create(OzmManager* manager, const char* name);

    void SetPreExtrapolation(EExtrapolationType mode);
    EExtrapolationType GetPreExtrapolation() const { return EExtrapolationType(mPreMode); }
    void SetPreExtrapolationCount(OzmUInt32 count);
    OzmUInt32 GetPreExtrapolationCount() const { return OzmUInt32(mPreCount); }
    void SetPostExtrapolation(EExtrapolationType mode);
    EExtrapolationType GetPostExtrapolation() const { return EExtrapolationType(mPostMode); }
    void SetPostExtrapolationCount(OzmUInt32 count);
    OzmUInt32 GetPostExtrapolationCount() const { return OzmUInt32(mPostCount); }

    virtual void KeyClear() = 0;
    virtual int KeyGetCount() const = 0;
    // -1 for a key without key data (a bare base key).
    virtual int KeyAdd(OzmTime time, OzmAnimCurveKeyBase& key, int* last = nullptr) = 0;
    virtual bool KeySet(int index, OzmAnimCurveKeyBase& key) = 0;
    virtual bool KeyRemove(int index) = 0;
    virtual bool KeyRemove(int startIndex, int endIndex) = 0;
    // OZMSDK_TIME_INFINITE here; curves answer their key's time.
    virtual OzmTime KeyGetTime(int) const { return OzmTime(OzmTime::kInfinite); }
    virtual void KeySetTime(int index, OzmTime time) = 0;
    virtual OzmFloat Evaluate(OzmTime time, int* last = nullptr) = 0;
    virtual OzmFloat EvaluateIndex(double index) = 0;
    // Empties the span (both ends 0) and answers false here.
    virtual bool GetTimeInterval(OzmTimeSpan& span);
    // Native storage through the hooks the file codec installs
    // (animation/curve/vf_curve_storage.h): false here.
    virtual bool Store(OzmAnimFieldIO* file, bool legacyVersion = false);
    virtual bool Retrieve(OzmAnimFieldIO* file);
    virtual void SyncExtrapolation() = 0;

protected:
    OzmAnimCurveBase(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;
    void CopyExtrapolationFrom(const OzmAnimCurveBase& other);

    int mPreMode = eConstant;
    int mPreCount = 0;
    int mPostMode = eConstant;
    int mPostCount = 0;
};

class OzmAnimCurve : public OzmAnimCurveBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    // Null without a manager.
    static OzmAnimCurve* Create(OzmManager* manager, const char* name);
    // Made through the scene's manager and connected as a source of the
    // scene; null for a null scene.
    static OzmAnimCurve* Create(OzmScene* scene, const char* name);

    virtual void ResizeKeyBuffer(int count) = 0;
    virtual void KeyModifyBegin() = 0;
    virtual void KeyModifyEnd() = 0;
    using OzmAnimCurveBase::KeyAdd;
    virtual int KeyAdd(OzmTime time, int* last = nullptr) = 0;
    using OzmAnimCurveBase::KeySet;
    virtual void KeySet(int index, OzmTime time, OzmFloat value,
                        OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationCubic,
                        OzmAnimCurveDef::ETangentMode tangentMode = OzmAnimCurveDef::eTangentAuto,
                        OzmFloat data0 = 0.0f, OzmFloat data1 = 0.0f,
                        OzmAnimCurveDef::EWeightedMode weightedMode = OzmAnimCurveDef::eWeightedNone,
                        OzmFloat weight0 = OzmAnimCurveDef::sDEFAULT_WEIGHT,
                        OzmFloat weight1 = OzmAnimCurveDef::sDEFAULT_WEIGHT,
                        OzmFloat velocity0 = OzmAnimCurveDef::sDEFAULT_VELOCITY,
                        OzmFloat velocity1 = OzmAnimCurveDef::sDEFAULT_VELOCITY) = 0;
    virtual int KeyInsert(OzmTime time, int* last = nullptr) = 0;
    virtual double KeyFind(OzmTime time, int* last = nullptr) = 0;
    virtual bool KeyScaleValue(OzmFloat factor) = 0;
    virtual bool KeyScaleValueAndTangent(OzmFloat factor) = 0;
    virtual void KeySetTCB(int index, OzmTime time, OzmFloat value, OzmFloat tension = 0.0f, OzmFloat continuity = 0.0f,
                           OzmFloat bias = 0.0f) = 0;
    virtual OzmAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) const = 0;
    virtual void KeySetInterpolation(int index, OzmAnimCurveDef::EInterpolationType interpolation) = 0;
    virtual OzmAnimCurveDef::EConstantMode KeyGetConstantMode(int index) const = 0;
    virtual OzmAnimCurveDef::ETangentMode KeyGetTangentMode(int index, bool includeOverrides = false) const = 0;
    virtual void KeySetConstantMode(int index, OzmAnimCurveDef::EConstantMode mode) = 0;
    virtual void KeySetTangentMode(int index, OzmAnimCurveDef::ETangentMode mode) = 0;
    virtual OzmAnimCurveKey KeyGet(int index) const = 0;
    virtual OzmFloat KeyGetValue(int index) const = 0;
    virtual void KeySetValue(int index, OzmFloat value) = 0;
    virtual void KeyIncValue(int index, OzmFloat value) = 0;
    virtual void KeyMultValue(int index, OzmFloat factor) = 0;
    virtual void KeyMultTangent(int index, OzmFloat factor) = 0;
    virtual void KeySetBreak(int index, bool on) = 0;
    virtual bool KeyGetBreak(int index) const = 0;
    virtual OzmFloat KeyGetLeftDerivative(int index) = 0;
    virtual void KeySetLeftDerivative(int index, OzmFloat value) = 0;
    virtual OzmFloat KeyGetLeftAuto(int index, bool option = false) = 0;
    virtual OzmAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int index) = 0;
    virtual void KeySetLeftDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option = false) = 0;
    virtual OzmFloat KeyGetRightDerivative(int index) = 0;
    virtual void KeySetRightDerivative(int index, OzmFloat value) = 0;
    virtual OzmFloat KeyGetRightAuto(int index, bool option = false) = 0;
    virtual OzmAnimCurveTangentInfo KeyGetRightDerivativeInfo(int index) = 0;
    virtual void KeySetRightDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option = false) = 0;
    virtual bool KeyIsLeftTangentWeighted(int index) const = 0;
    virtual bool KeyIsRightTangentWeighted(int index) const = 0;
    virtual OzmFloat KeyGetLeftTangentWeight(int index) const = 0;
    virtual OzmFloat KeyGetRightTangentWeight(int index) const = 0;
    virtual void KeySetLeftTangentWeight(int index, OzmFloat weight, bool option = false) = 0;
    virtual void KeySetRightTangentWeight(int index, OzmFloat weight, bool option = false) = 0;
    virtual OzmFloat KeyGetLeftTangentVelocity(int index) const = 0;
    virtual OzmFloat KeyGetRightTangentVelocity(int index) const = 0;
    virtual OzmFloat EvaluateLeftDerivative(OzmTime time, int* last = nullptr) = 0;
    virtual OzmFloat EvaluateRightDerivative(OzmTime time, int* last = nullptr) = 0;
    virtual void CopyFrom(const OzmAnimCurve& source, bool withKeys = true) = 0;
    using OzmObject::CopyFrom;
    // The value of the index-th destination property of the curve, else
    // the engine's default value.
    virtual OzmFloat GetValue(int channelIndex = 0) const = 0;
    virtual void SetValue(OzmFloat value, int channelIndex = 0) = 0;
    // The engine curve, its extrapolation brought up to date; null when
    // there is none.
    virtual VFCurve* GetVFCurve() = 0;

    // A last-key hint kept with the curve for callers that keep none of
    // their own (the Python binding): successive searches near one another
    // then start where the last one ended.
    int& GetSearchHint() { return mSearchHint; }

protected:
    OzmAnimCurve(OzmManager* manager, const char* name) : OzmAnimCurveBase(manager, name) {}

private:
    int mSearchHint = 0;
};

class OzmAnimCurveVFCurve : public OzmAnimCurve
{
public:
    // The OzmAnimCurve class id once the classes are registered.
    static OzmClassId ClassId;
    // The id this class was registered under; no object reports it.
    static OzmClassId OwnClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);
    // Registration: the OzmAnimCurve class takes this class's allocate
    // function and its id becomes this class's; the key factory gets its
    // defaults.
    static void RegisterConcreteClass();
    static void UnregisterConcreteClass();

    OzmObject& CopyFrom(const OzmObject& source) override;

    void KeyClear() override;
    int KeyGetCount() const override;
    int KeyAdd(OzmTime time, OzmAnimCurveKeyBase& key, int* last = nullptr) override;
    bool KeySet(int index, OzmAnimCurveKeyBase& key) override;
    bool KeyRemove(int index) override;
    bool KeyRemove(int startIndex, int endIndex) override;
    OzmTime KeyGetTime(int index) const override;
    void KeySetTime(int index, OzmTime time) override;
    OzmFloat Evaluate(OzmTime time, int* last = nullptr) override;
    OzmFloat EvaluateIndex(double index) override;
    bool GetTimeInterval(OzmTimeSpan& span) override;
    void SyncExtrapolation() override;
    // Store version 4007 for the legacy layout, 4009 otherwise.
    bool Store(OzmAnimFieldIO* file, bool legacyVersion = false) override;
    bool Retrieve(OzmAnimFieldIO* file) override;

    void ResizeKeyBuffer(int count) override;
    void KeyModifyBegin() override;
    void KeyModifyEnd() override;
    int KeyAdd(OzmTime time, int* last = nullptr) override;
    void KeySet(int index, OzmTime time, OzmFloat value,
                OzmAnimCurveDef::EInterpolationType interpolation = OzmAnimCurveDef::eInterpolationCubic,
                OzmAnimCurveDef::ETangentMode tangentMode = OzmAnimCurveDef::eTangentAuto, OzmFloat data0 = 0.0f,
                OzmFloat data1 = 0.0f, OzmAnimCurveDef::EWeightedMode weightedMode = OzmAnimCurveDef::eWeightedNone,
                OzmFloat weight0 = OzmAnimCurveDef::sDEFAULT_WEIGHT,
                OzmFloat weight1 = OzmAnimCurveDef::sDEFAULT_WEIGHT,
                OzmFloat velocity0 = OzmAnimCurveDef::sDEFAULT_VELOCITY,
                OzmFloat velocity1 = OzmAnimCurveDef::sDEFAULT_VELOCITY) override;
    int KeyInsert(OzmTime time, int* last = nullptr) override;
    double KeyFind(OzmTime time, int* last = nullptr) override;
    bool KeyScaleValue(OzmFloat factor) override;
    bool KeyScaleValueAndTangent(OzmFloat factor) override;
    void KeySetTCB(int index, OzmTime time, OzmFloat value, OzmFloat tension = 0.0f, OzmFloat continuity = 0.0f,
                   OzmFloat bias = 0.0f) override;
    OzmAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) const override;
    void KeySetInterpolation(int index, OzmAnimCurveDef::EInterpolationType interpolation) override;
    OzmAnimCurveDef::EConstantMode KeyGetConstantMode(int index) const override;
    OzmAnimCurveDef::ETangentMode KeyGetTangentMode(int index, bool includeOverrides = false) const override;
    void KeySetConstantMode(int index, OzmAnimCurveDef::EConstantMode mode) override;
    void KeySetTangentMode(int index, OzmAnimCurveDef::ETangentMode mode) override;
    OzmAnimCurveKey KeyGet(int index) const override;
    OzmFloat KeyGetValue(int index) const override;
    void KeySetValue(int index, OzmFloat value) override;
    void KeyIncValue(int index, OzmFloat value) override;
    void KeyMultValue(int index, OzmFloat factor) override;
    void KeyMultTangent(int index, OzmFloat factor) override;
    void KeySetBreak(int index, bool on) override;
    bool KeyGetBreak(int index) const override;
    OzmFloat KeyGetLeftDerivative(int index) override;
    void KeySetLeftDerivative(int index, OzmFloat value) override;
    OzmFloat KeyGetLeftAuto(int index, bool option = false) override;
    OzmAnimCurveTangentInfo KeyGetLeftDerivativeInfo(int index) override;
    void KeySetLeftDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option = false) override;
    OzmFloat KeyGetRightDerivative(int index) override;
    void KeySetRightDerivative(int index, OzmFloat value) override;
    OzmFloat KeyGetRightAuto(int index, bool option = false) override;
    OzmAnimCurveTangentInfo KeyGetRightDerivativeInfo(int index) override;
    void KeySetRightDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option = false) override;
    bool KeyIsLeftTangentWeighted(int index) const override;
    bool KeyIsRightTangentWeighted(int index) const override;
    OzmFloat KeyGetLeftTangentWeight(int index) const override;
    OzmFloat KeyGetRightTangentWeight(int index) const override;
    void KeySetLeftTangentWeight(int index, OzmFloat weight, bool option = false) override;
    void KeySetRightTangentWeight(int index, OzmFloat weight, bool option = false) override;
    OzmFloat KeyGetLeftTangentVelocity(int index) const override;
    OzmFloat KeyGetRightTangentVelocity(int index) const override;
    OzmFloat EvaluateLeftDerivative(OzmTime time, int* last = nullptr) override;
    OzmFloat EvaluateRightDerivative(OzmTime time, int* last = nullptr) override;
    void CopyFrom(const OzmAnimCurve& source, bool withKeys = true) override;
    OzmFloat GetValue(int channelIndex = 0) const override;
    void SetValue(OzmFloat value, int channelIndex = 0) override;
    VFCurve* GetVFCurve() override;
    // The engine as it is, its extrapolation not brought up to date: for
    // readers inside the keys.
    VFCurve* PeekVFCurve() const { return mCurve; }
    // Takes curve as its engine, deleting the one held before when it is
    // another; the curve's extrapolation becomes the object's. Null is
    // refused.
    void AdoptVFCurve(VFCurve* curve);

protected:
    OzmAnimCurveVFCurve(OzmManager* manager, const char* name) : OzmAnimCurve(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

private:
    bool IsKey(int index) const { return mCurve && index >= 0 && index < mCurve->KeyGetCount(); }
    // The key's attribute record, made private to it; null when the key
    // has none.
    VFCurveKeyAttr* PrivateAttr(int index);
    // The engine's extrapolation becomes the object's, written back once.
    void TakeEngineExtrapolation();
    // Ends the engine, held inline or adopted; mCurve becomes null.
    void DeleteCurve();

    VFCurve* mCurve = nullptr;
    // Room for the engine the object makes itself; an adopted one lies apart.
    alignas(VFCurve) unsigned char mInlineCurve[sizeof(VFCurve)];
};
