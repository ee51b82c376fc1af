#pragma once
// The classes of the audio system, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioKit.h"
#include "Runtime/Utilities/IntrusiveList.h"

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

// Until the listener is built: its place in the manager's list and the
// calls the manager makes.
class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
public:
    using AudioBehaviour::AudioBehaviour;

    void ApplyFilters() {}
    void ReleaseFilters() {}

    IntrusiveListNode m_Node;
};

// Until the source is built: what the audio manager reads of it.
class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
public:
    using AudioBehaviour::AudioBehaviour;

    // A PlayOneShot's channel; its address with the low bit set is the
    // channel's user data, so the rolloff callback finds the source.
    struct OneShot
    {
        AudioSource* source = nullptr;
        AudioKit::Channel channel;
    };

    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    bool IsPlaying() const { return false; }
    void Pause() {}
    void Play(double) {}
    void ReleaseKitObjects() {}

    // In the started or the paused list (or neither).
    IntrusiveListNode m_Node;
    // In the pending starts, with the start delay in output samples.
    IntrusiveListNode m_PendingNode;
    uint64_t m_StartDelay = 0;
    AudioKit::Channel m_Channel;
    bool m_Paused = false;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    AnimationCurve m_RolloffCustomCurve;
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

// Until the zone is built: its place in the manager's list and its calls.
class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
public:
    using Behaviour::Behaviour;

    void Activate() {}
    void ReleaseReverb() {}

    IntrusiveListNode m_Node;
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
