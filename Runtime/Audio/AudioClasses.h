#pragma once
// The classes of the audio system, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
public:
    using GlobalGameManager::GlobalGameManager;
};

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
public:
    using Behaviour::Behaviour;
};

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181)
public:
    using Behaviour::Behaviour;
};

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
public:
    using AudioBehaviour::AudioBehaviour;
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
public:
    using AudioBehaviour::AudioBehaviour;
};

class AudioClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioClip, NamedObject, 83)
public:
    using NamedObject::NamedObject;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164)
public:
    using AudioFilter::AudioFilter;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165)
public:
    using AudioFilter::AudioFilter;
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166)
public:
    using AudioFilter::AudioFilter;
};

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
public:
    using Behaviour::Behaviour;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168)
public:
    using AudioFilter::AudioFilter;
};

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169)
public:
    using AudioFilter::AudioFilter;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170)
public:
    using AudioFilter::AudioFilter;
};

void RegisterAudioClasses();
