#pragma once
// OzmVideo: the clip of an image, a movie or an image sequence. It is the
// scene's record of a media file; objects use the file by having the video
// connected as a source, and the video pushes its names into them: file
// textures (also whenever its names change later), lights and binding
// tables.

#include "geometry/media_clip.h"

class OzmVideo : public OzmMediaClip
{
public:
    enum EInterlaceMode : int
    {
        eNone,
        eFields,
        eHalfEven,
        eHalfOdd,
        eFullEven,
        eFullOdd,
        eFullEvenOdd,
        eFullOddEven
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmVideo* Create(OzmManager* manager, const char* name);
    static OzmVideo* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    OzmObject& CopyFrom(const OzmObject& source) override;
    void DefineProperties(bool force) override;
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // The clip's reset, then no mip-maps.
    void Reset() override;
    // The clip's answer (false for a null or empty name); a name stored
    // goes on to the first file texture the video feeds.
    bool SetFileName(const char* name) override;
    bool SetRelativeFileName(const char* name) override;

    bool ImageTextureGetMipMap() const { return mMipMap; }
    void ImageTextureSetMipMap(bool state) { mMipMap = state; }

    double GetFrameRate() const { return FrameRate.Get(); }
    int GetWidth() const { return Width.Get(); }
    int GetHeight() const { return Height.Get(); }
    int GetLastFrame() const { return LastFrame.Get(); }
    int GetStartFrame() const { return StartFrame.Get(); }
    void SetStartFrame(int frame);
    int GetStopFrame() const { return StopFrame.Get(); }
    void SetStopFrame(int frame);
    EInterlaceMode GetInterlaceMode() const { return InterlaceMode.Get(); }
    void SetInterlaceMode(EInterlaceMode mode);
    bool GetImageSequence() const { return ImageSequence.Get(); }

    OzmPropertyBool1 ImageSequence;
    OzmPropertyInteger1 ImageSequenceOffset;
    OzmPropertyDouble1 FrameRate;
    OzmPropertyInteger1 LastFrame;
    OzmPropertyInteger1 Width;
    OzmPropertyInteger1 Height;
    OzmPropertyInteger1 StartFrame;
    OzmPropertyInteger1 StopFrame;
    OzmPropertyT<EInterlaceMode> InterlaceMode;

protected:
    OzmVideo(OzmManager* manager, const char* name) : OzmMediaClip(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;

private:
    bool mMipMap = false;
};
