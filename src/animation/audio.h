#pragma once
// OzmAudio: a media clip that refers to a sound file, with its technical
// description and an animatable volume (the child "Volume" of "AnimFX").
// OzmAudioLayer: a collection of audio clips with mute, solo, lock, volume
// and colour settings.

#include "geometry/media_clip.h"
#include "objects/collection.h"

class OzmAudio : public OzmMediaClip
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAudio* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAudio* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    // The technical properties back to 0 and "AnimFX" made anew: whatever
    // was connected to the old "Volume" stays with it.
    void Reset() override;

    // "AnimFX|Volume"; invalid when "AnimFX" is.
    OzmProperty Volume() const;

    OzmPropertyInteger1 BitRate;
    OzmPropertyInteger1 SampleRate;
    OzmPropertyUChar1 Channels;
    OzmPropertyOzmTime Duration;
    OzmProperty AnimFX;

protected:
    OzmAudio(OzmManager* manager, const char* name) : OzmMediaClip(manager, name) {}

private:
    void DefineAnimFX();
};

class OzmAudioLayer : public OzmCollection
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAudioLayer* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAudioLayer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;
    // Every property back to its default.
    void Reset();

    OzmPropertyBool1 Mute;
    OzmPropertyBool1 Solo;
    OzmPropertyBool1 Lock;
    OzmPropertyDouble1 Volume;
    OzmPropertyDouble3 Color;

protected:
    OzmAudioLayer(OzmManager* manager, const char* name) : OzmCollection(manager, name) {}

private:
    void DefineAll(bool force);
};
