#pragma once
// The component that plays clips at its game object: one main channel for
// its clip (Play, Pause, Stop) and any number of fire-and-forget channels
// (PlayOneShot). It hands its settings to every channel, feeds their 3D
// position and velocity to the kit, shapes pan level, spread and a sibling
// low-pass filter's cutoff by the distance to the listener, and routes its
// channels through a dry and a wet group of its own so that the filters on
// its game object apply unless it bypasses effects.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioClip;

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A PlayOneShot's channel; its address with the low bit set is the
    // channel's user data, so the rolloff callback finds the source.
    struct OneShot
    {
        AudioSource* source = nullptr;
        AudioKit::Channel channel;
        PPtr<AudioClip> clip;
        float volumeScale = 1.0f;
    };

    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioSource() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MakeInactive(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Playing. The delay counts output samples.
    void Play(uint64_t delay = 0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    void Pause();
    bool IsPlaying();
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);

    float GetTime();
    void SetTime(float seconds);
    uint32_t GetTimeSamples();
    void SetTimeSamples(uint32_t samples);

    // Wave data and spectrum of the main channel; false without one.
    bool GetOutputData(float* out, int count, int channelOffset);
    bool GetSpectrumData(float* out, int count, int channelOffset, int window);

    // Settings; with a main channel the kit hears them at once.
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPan(float pan);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetMute(bool mute);
    void SetLoop(bool loop);
    void SetBypassEffects(bool bypass);
    void SetIgnoreListenerVolume(bool ignore);
    void SetPanLevel(float level);
    void SetSpread(float degrees);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    float GetVolume() const { return m_Volume; }
    float GetPitch() const { return m_Pitch; }
    float GetPan() const { return m_Pan; }
    int GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    bool GetMute() const { return m_Mute; }
    bool GetLoop() const { return m_Loop; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    float GetPanLevel() const;
    float GetSpread() const;
    int GetRolloffMode() const { return m_RolloffMode; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    void ApplyAllSettings();
    void RouteChannel(AudioKit::Channel channel);
    void AttachFilterChain();
    void UpdateChannels();
    bool UpdateSpatialAttributes(AudioKit::Channel channel);
    // Before the kit closes: channels, groups and the filters' units go.
    void ReleaseKitObjects();

    AudioKit::Channel GetChannel() const { return m_Channel; }
    const std::vector<OneShot*>& GetOneShots() const { return m_OneShots; }
    AudioKit::ChannelGroup GetDryGroup() const { return m_DryGroup; }
    AudioKit::ChannelGroup GetWetGroup() const { return m_WetGroup; }
    uint32_t GetSamplePosition() const { return m_SamplePosition; }
    bool IsScriptPaused() const { return m_Paused; }

    static void InitializeClass();

    // Serialized.
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    int m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    // For the manager: in the started or the paused list (or neither), and
    // in the pending starts with the start delay in output samples.
    IntrusiveListNode m_Node;
    IntrusiveListNode m_PendingNode;
    uint64_t m_StartDelay = 0;
    AudioKit::Channel m_Channel;
    bool m_Paused = true;

private:
    void ResolveUpdateMode();
    void ReleaseGroups();
    void ApplyCone(AudioKit::Channel channel);
    void SetConeSettings(float inside, float outside, float outsideVolume);

    std::vector<OneShot*> m_OneShots;
    AudioKit::ChannelGroup m_DryGroup;
    AudioKit::ChannelGroup m_WetGroup;
    bool m_IgnoreListenerVolume = false;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    uint32_t m_SamplePosition = 0;
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
};

// A script's delay in samples at 44100 Hz as samples at the output rate
// (truncated, computed in double); 0 stays 0.
uint64_t ScriptDelayToOutputSamples(uint64_t delay, int outputRate);
