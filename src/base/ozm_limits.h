#pragma once
// OzmLimits: an active flag and per-axis minimum and maximum values, each
// with its own flag, and the clamping of a vector of three doubles.

#include <cstdint>

#include "base/double_tuples.h"

class OzmLimits
{
public:
    OzmLimits() = default;

    bool GetActive() const { return Bit(kActive); }
    void SetActive(bool active) { SetBit(kActive, active); }

    bool GetMinXActive() const { return Bit(kMinX); }
    bool GetMinYActive() const { return Bit(kMinX << 1); }
    bool GetMinZActive() const { return Bit(kMinX << 2); }
    void SetMinXActive(bool active) { SetBit(kMinX, active); }
    void SetMinYActive(bool active) { SetBit(kMinX << 1, active); }
    void SetMinZActive(bool active) { SetBit(kMinX << 2, active); }
    void GetMinActive(bool& x, bool& y, bool& z) const;
    void SetMinActive(bool x, bool y, bool z);

    bool GetMaxXActive() const { return Bit(kMaxX); }
    bool GetMaxYActive() const { return Bit(kMaxX << 1); }
    bool GetMaxZActive() const { return Bit(kMaxX << 2); }
    void SetMaxXActive(bool active) { SetBit(kMaxX, active); }
    void SetMaxYActive(bool active) { SetBit(kMaxX << 1, active); }
    void SetMaxZActive(bool active) { SetBit(kMaxX << 2, active); }
    void GetMaxActive(bool& x, bool& y, bool& z) const;
    void SetMaxActive(bool x, bool y, bool z);

    // Any of the six minimum and maximum flags (the active flag is not looked at).
    bool GetAnyMinMaxActive() const { return (mMask & kMinMaxMask) != 0; }

    OzmDouble3 GetMin() const { return mMin; }
    OzmDouble3 GetMax() const { return mMax; }
    void SetMin(const OzmDouble3& min) { mMin = min; }
    void SetMax(const OzmDouble3& max) { mMax = max; }

    // Per axis X, Y, Z: raised to the minimum, then lowered to the maximum,
    // where those flags are set; NaN stays NaN. Unchanged when no minimum or
    // maximum flag is set, whatever the active flag says.
    OzmDouble3 Apply(const OzmDouble3& v) const;

private:
    static constexpr uint8_t kActive = 0x01;
    static constexpr uint8_t kMinX = 0x02;  // Y and Z follow
    static constexpr uint8_t kMaxX = 0x10;  // Y and Z follow
    static constexpr uint8_t kMinMaxMask = 0x7e;

    bool Bit(uint8_t bit) const { return (mMask & bit) != 0; }
    void SetBit(uint8_t bit, bool on) { mMask = on ? uint8_t(mMask | bit) : uint8_t(mMask & ~bit); }

    uint8_t mMask = 0;
    OzmDouble3 mMin;
    OzmDouble3 mMax;
};
