/*
 * Plays sounds for one game object: a main channel for the source's clip, and one-shot channels
 * that share its settings. Play and PlayOneShot get a channel from the clip, route it into a
 * channel group, push the settings to the kit and then start it. The frame step or the fixed step
 * moves live channels with the game object and frees finished one-shots. Without a channel the
 * setters keep their values in the fields, and the next start applies them. Stop ends both kinds
 * of channel and frees the groups, so a later start builds the groups anew.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRange.h"
#include "Runtime/Audio/AudioTransfer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/PlatformClock.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(AudioSource, &AudioSource::InitializeClass, nullptr)

namespace
{
const int kPlayOnAwakeModes = kRunAfterUpdate | kRunEarlyInFrame;

// A filter added while the source is playing has to reach the existing wet group, so the chain is
// attached again. Before a channel has been routed there is no wet group and the call does
// nothing.
void SourceDidAddComponent(Object* receiver, int, const MessageData&)
{
    static_cast<AudioSource*>(receiver)->AttachFilterChain();
}

void PlayOnAwakeCallback(Object* object, void*)
{
    AudioSource* source = static_cast<AudioSource*>(object);
    // The call arrives later than it was scheduled, so everything is tested again: in the meantime
    // a script may have started the source, switched it off or cleared play-on-awake. Without the
    // IsPlaying test a running sound would be cut and started over.
    if (IsGamePlaying() && !source->IsPlaying() && source->IsActive() && source->GetPlayOnAwake())
        source->Play(0);
}

Vector KitVector(const Vector3f& v)
{
    Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// A curve of one key at time 0 with flat slopes.
void SetConstant(AnimationCurve& curve, float value)
{
    AnimationCurve::Key key(0.0f, value);
    // The pointer just past the key ends a range of one key.
    curve.Assign(&key, &key + 1);
    curve.InvalidateCache();
}

// The only key's value, else the curve within its time range.
float CurveAt(AnimationCurve& curve, float t)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return curve.Evaluate(t);
    // Distances beyond the keys read the nearest end: with keys at 0 and 50, a distance of 80 is
    // evaluated at 50. What the curve would do outside its keys therefore does not matter.
    std::pair<float, float> range = curve.GetTimeRange();
    return curve.Evaluate(ClampToRange(t, range.first, range.second));
}

// An empty curve becomes the constant; a single key is kept within [0, 1].
void CheckConstantCurve(AnimationCurve& curve, float emptyValue)
{
    if (curve.GetKeyCount() == 0)
        SetConstant(curve, emptyValue);
    else if (curve.GetKeyCount() == 1)
    {
        // A lone key of 1.7 becomes 1. Curves with two or more keys pass through this function
        // unchanged.
        curve.GetKey(0).value = ClampToRange(curve.GetKey(0).value, 0.0f, 1.0f);
        curve.InvalidateCache();
    }
}
} // namespace

void AudioSource::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kDidAddComponent, &SourceDidAddComponent,
                                   MessageIdentifier::kComponentParameter);
}

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_LastPosition(Vector3f::zero)
{
    SetConstant(m_PanLevelCustomCurve, 1.0f);
    SetConstant(m_SpreadCustomCurve, 0.0f);
    // There is no channel yet, so the setters only write the fields back, clamped where they have
    // a range.
    ApplyAllSettings();
}

AudioSource::~AudioSource()
{
    // Stop also frees the groups and leaves the manager's list. The repeated calls below do no
    // harm, because the group handles are empty by then.
    Stop();
    ReleaseGroups();
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveAudioSource(*this);
    // Both nodes are unlinked directly too, since without a manager nothing else would do it and
    // their neighbours would point into freed memory.
    m_Node.RemoveFromList();
    m_PendingNode.RemoveFromList();
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_AudioClip, "m_audioClip", kKeepReferenceOnRemap);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kRecordedFieldFlag0x800);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    // The quoted names belong to the stored data and need not match the members, as here and with
    // Pan2D, so renaming a member must leave them alone. The cone, the sample position and the
    // ignore-listener-volume switch are not stored.
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    TransferSInt32(transfer, m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    ApplyAllSettings();
    GameObject* gameObject = GetGameObjectPtr();
    // Starting from the object's present place keeps the first velocity from being measured as a
    // jump from the world origin, which would be heard as a Doppler shift.
    if (gameObject && gameObject->IsActive() &&
        (mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)))
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampToRange(m_Volume, 0.0f, 1.0f);
    m_Priority = ClampToRange(m_Priority, 0, 255);
    m_Pitch = ClampToRange(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = ClampToRange(m_DopplerLevel, 0.0f, 5.0f);
    // std::max returns its first argument when the second is NaN, so a NaN minimum becomes 0 and a
    // NaN maximum becomes the minimum.
    m_MinDistance = std::max(0.0f, m_MinDistance);
    m_MaxDistance = std::max(m_MinDistance, m_MaxDistance);
    CheckConstantCurve(m_PanLevelCustomCurve, 1.0f);
    CheckConstantCurve(m_SpreadCustomCurve, 1.0f);
}

// Writes the fields directly, so a live channel keeps its old settings until ApplyAllSettings runs
// again. The custom rolloff curve is left as it is.
void AudioSource::Reset()
{
    Super::Reset();
    m_Priority = 128;
    m_MaxDistance = 500.0f;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_Loop = false;
    m_Pan = 0.0f;
    m_Mute = false;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_PlayOnAwake = true;
    SetConstant(m_PanLevelCustomCurve, 1.0f);
    SetConstant(m_SpreadCustomCurve, 0.0f);
}

void AudioSource::MakeInactive(int mode)
{
    // For a level load this method neither stops the sound nor tells the base class.
    if (mode == kLevelLoadDeactivate)
        return;
    Super::MakeInactive(mode);
    Stop();
}

void AudioSource::AttachToManagers()
{
    if (m_PlayOnAwake && IsGamePlaying())
        ScheduleDelayedCall(&PlayOnAwakeCallback, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                            kPlayOnAwakeModes);
}

void AudioSource::DetachFromManagers()
{
    Stop();
}

// Mode 0 means undecided. The first step of either kind settles it, to 1 when a Rigidbody moves
// the object and otherwise to 2, and later steps leave it alone. FixedUpdate acts on 1 and Update
// on 2, so the channels are moved by just one of them.
void AudioSource::ResolveUpdateMode()
{
    if (m_VelocityUpdateMode == 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(*gameObject);
}

void AudioSource::Update()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

// Playing.

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip.Dereference();
}

void AudioSource::Play(uint64_t delay)
{
    System* system = GetAudioSystem();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!system || !manager)
        return;
    // One-shots resume before the clip is looked at, so a source without a usable clip still lets
    // its paused one-shots go on.
    for (OneShot* oneShot : m_OneShots)
        system->channelSetPaused(oneShot->channel, false);
    AudioClip* clip = GetAudioClip();
    if (!clip || !clip->IsReadyToPlay())
        return;
    if (m_Channel)
    {
        bool paused = false;
        if (system->channelGetPaused(m_Channel, &paused) == kResultOK && paused)
        {
            // A resume keeps the position and ignores the delay.
            ApplyAllSettings();
            system->channelSetPaused(m_Channel, false);
            manager->AddAudioSource(*this);
            return;
        }
        // A channel that is running or has already ended starts over. Stop also ends the one-shots
        // resumed above and frees both groups, which RouteChannel then makes again.
        Stop();
    }
    m_Channel = clip->CreateChannel();
    // Runs before the test for an empty channel, so the groups are made even when the clip gave
    // none; only the assignment to a group is skipped.
    RouteChannel(m_Channel);
    if (!m_Channel)
        return;
    system->channelSetUserData(m_Channel, this);
    ApplyAllSettings();
    UpdateSpatialAttributes(m_Channel);
    // m_SamplePosition holds a position that was set while nothing was playing, and playback
    // begins there.
    system->channelSetPosition(m_Channel, m_SamplePosition, kTimeUnitPCM);
    // Unlike PlayOneShot, this method does not unpause the new channel: the start is left to the
    // manager together with the delay. Settings and position go first so that they are in place by
    // then.
    manager->ScheduleSourceStart(*this, delay);
    m_Paused = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    System* system = GetAudioSystem();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!system || !manager)
        return;
    OneShot* oneShot = new OneShot;
    oneShot->channel = clip.CreateChannel();
    RouteChannel(oneShot->channel);
    if (!oneShot->channel)
    {
        delete oneShot;
        return;
    }
    // Bit 0 marks a one-shot, since the main channel stores the plain source pointer in the same
    // place. Objects from new are aligned, so the bit is free, but whoever reads the user data has
    // to clear it before using the pointer.
    system->channelSetUserData(oneShot->channel, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot) | 1));
    oneShot->clip = &clip;
    oneShot->volumeScale = volumeScale;
    oneShot->source = this;
    Vector position;
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            position = KitVector(transform->GetPosition());
    system->channelSet3DAttributes(oneShot->channel, &position, nullptr);
    // Listed before ApplyAllSettings, whose setters loop over the list; otherwise the new channel
    // would start without the source's settings. With m_Volume 0.5 and a volumeScale of 0.4 it
    // gets volume 0.2. Only then is it unpaused.
    m_OneShots.push_back(oneShot);
    ApplyAllSettings();
    system->channelSetPaused(oneShot->channel, false);
    manager->AddAudioSource(*this);
}

void AudioSource::Stop()
{
    System* system = GetAudioSystem();
    if (m_Channel && system)
        system->channelStop(m_Channel);
    m_Channel = Channel();
    // The source owns these records, so they are deleted even without a kit; only the kit calls
    // depend on the system.
    for (OneShot* oneShot : m_OneShots)
    {
        if (system)
            system->channelStop(oneShot->channel);
        delete oneShot;
    }
    m_OneShots.clear();
    // Comes after the channels have been stopped, since they were playing through these groups.
    ReleaseGroups();
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->RemoveAudioSource(*this);
}

void AudioSource::ReleaseGroups()
{
    System* system = GetAudioSystem();
    if (system && m_WetGroup)
        system->groupRelease(m_WetGroup);
    if (system && m_DryGroup)
        system->groupRelease(m_DryGroup);
    // Emptied whether or not the kit is there. RouteChannel takes an empty handle as the sign to
    // make a new group, and a repeated release does nothing.
    m_WetGroup = ChannelGroup();
    m_DryGroup = ChannelGroup();
}

void AudioSource::Pause()
{
    m_Paused = true;
    System* system = GetAudioSystem();
    if (!system)
        return;
    if (m_Channel)
        system->channelSetPaused(m_Channel, true);
    for (OneShot* oneShot : m_OneShots)
        system->channelSetPaused(oneShot->channel, true);
}

bool AudioSource::IsPlaying()
{
    System* system = GetAudioSystem();
    if (!m_Channel || !system)
        return false;
    bool playing = false;
    system->channelIsPlaying(m_Channel, &playing);
    bool paused = false;
    // A handle the kit no longer accepts counts as not playing.
    if (system->channelGetPaused(m_Channel, &paused) != kResultOK)
        return false;
    // Unless Pause was called, an accepted channel counts as playing even if the kit has it
    // paused, so a start still waiting for its delay reports true. One-shots are not considered.
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const int id = clip ? clip->GetInstanceID() : 0;
    // Compared by instance ID, with 0 for null, so the old clip need not be dereferenced. Setting
    // the same clip again leaves it playing.
    if (id == m_AudioClip.GetInstanceID())
        return;
    // Only the main channel stops. One-shots go on, since each holds its own clip.
    if (m_Channel)
        if (System* system = GetAudioSystem())
            system->channelStop(m_Channel);
    m_Channel = Channel();
    m_AudioClip = clip;
}

// Time.

float AudioSource::GetTime()
{
    System* system = GetAudioSystem();
    if (m_Channel && system)
    {
        unsigned ms = 0;
        // The kit answers in whole milliseconds, so 1234 gives 1.234 seconds and finer steps are
        // lost; GetTimeSamples counts in samples.
        system->channelGetPosition(m_Channel, &ms, kTimeUnitMilliseconds);
        return float(ms) / 1000.0f;
    }
    AudioClip* clip = GetAudioClip();
    // The stored position is in samples of the clip: 22050 at a frequency of 44100 gives 0.5
    // seconds. A frequency of 0 skips the division.
    if (clip && clip->GetFrequency() > 0)
        return float(m_SamplePosition) / float(clip->GetFrequency());
    return 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    System* system = GetAudioSystem();
    if (m_Channel && system)
    {
        // Moves the live channel alone; m_SamplePosition, where the next Play begins, stays as it
        // was. Negative times become 0 before the conversion to unsigned, which could not hold
        // them.
        system->channelSetPosition(m_Channel, unsigned(std::max(0.0f, seconds) * 1000.0f), kTimeUnitMilliseconds);
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Without a clip there is no frequency to convert with, so the position becomes 0.
    m_SamplePosition = clip ? uint32_t(std::max(0.0f, float(clip->GetFrequency()) * seconds)) : 0;
}

uint32_t AudioSource::GetTimeSamples()
{
    // The stored position also stands in when the kit refuses the channel handle.
    uint32_t samples = m_SamplePosition;
    if (System* system = GetAudioSystem(); system && m_Channel)
    {
        unsigned position = 0;
        if (system->channelGetPosition(m_Channel, &position, kTimeUnitPCM) == kResultOK)
            samples = position;
    }
    return samples;
}

void AudioSource::SetTimeSamples(uint32_t samples)
{
    if (System* system = GetAudioSystem(); system && m_Channel)
        system->channelSetPosition(m_Channel, samples, kTimeUnitPCM);
    else
        m_SamplePosition = samples;
}

bool AudioSource::GetOutputData(float* out, int count, int channelOffset)
{
    System* system = GetAudioSystem();
    if (!system || !m_Channel)
        return false;
    return system->channelGetWaveData(m_Channel, out, count, channelOffset) == kResultOK;
}

bool AudioSource::GetSpectrumData(float* out, int count, int channelOffset, int window)
{
    System* system = GetAudioSystem();
    if (!system || !m_Channel)
        return false;
    return system->channelGetSpectrum(m_Channel, out, count, channelOffset, window) == kResultOK;
}

// Settings.

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampToRange(volume, 0.0f, 1.0f);
    System* system = GetAudioSystem();
    if (!system)
        return;
    if (m_Channel)
        system->channelSetVolume(m_Channel, m_Volume);
    // Each one-shot's own scale is multiplied in again, so a volume change keeps their loudness
    // relative to the source.
    for (OneShot* oneShot : m_OneShots)
        system->channelSetVolume(oneShot->channel, m_Volume * oneShot->volumeScale);
}

void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    System* system = GetAudioSystem();
    if (!system)
        return;
    // Pitch reaches the kit as a playback frequency, so the clip is needed: pitch 1.5 with a clip
    // at 44100 gives 66150, and a negative pitch gives a negative frequency.
    if (m_Channel)
        if (AudioClip* clip = GetAudioClip())
            system->channelSetFrequency(m_Channel, m_Pitch * float(clip->GetFrequency()));
    // Uses the frequency of the one-shot's own clip, which may differ from that of the source's
    // clip.
    for (OneShot* oneShot : m_OneShots)
        if (AudioClip* clip = oneShot->clip.Dereference())
            system->channelSetFrequency(oneShot->channel, m_Pitch * float(clip->GetFrequency()));
}

void AudioSource::SetPan(float pan)
{
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSetPan(m_Channel, pan);
        // Read back so that the field holds what the kit accepted, and the one-shots below get the
        // same value. Without a channel the field is clamped here instead. The setters for
        // priority, Doppler level, distances, mute and cone read back in the same way.
        system->channelGetPan(m_Channel, &m_Pan);
    }
    else
        m_Pan = ClampToRange(pan, -1.0f, 1.0f);
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSetPan(oneShot->channel, m_Pan);
}

void AudioSource::SetPriority(int priority)
{
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSetPriority(m_Channel, priority);
        system->channelGetPriority(m_Channel, &m_Priority);
    }
    else
        m_Priority = ClampToRange(priority, 0, 255);
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSetPriority(oneShot->channel, m_Priority);
}

void AudioSource::SetDopplerLevel(float level)
{
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSet3DDopplerLevel(m_Channel, level);
        system->channelGet3DDopplerLevel(m_Channel, &m_DopplerLevel);
    }
    else
        m_DopplerLevel = ClampToRange(level, 0.0f, 5.0f);
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSet3DDopplerLevel(oneShot->channel, m_DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    distance = std::max(0.0f, distance);
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSet3DMinMaxDistance(m_Channel, distance, m_MaxDistance);
        system->channelGet3DMinMaxDistance(m_Channel, &m_MinDistance, &m_MaxDistance);
    }
    else
        m_MinDistance = distance;
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSet3DMinMaxDistance(oneShot->channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    // With a minimum of 30, a request for 20 becomes 30.
    distance = std::max(m_MinDistance, distance);
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSet3DMinMaxDistance(m_Channel, m_MinDistance, distance);
        system->channelGet3DMinMaxDistance(m_Channel, &m_MinDistance, &m_MaxDistance);
    }
    else
        m_MaxDistance = distance;
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSet3DMinMaxDistance(oneShot->channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMute(bool mute)
{
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSetMute(m_Channel, mute);
        system->channelGetMute(m_Channel, &m_Mute);
    }
    else
        m_Mute = mute;
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSetMute(oneShot->channel, m_Mute);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    System* system = GetAudioSystem();
    if (!system)
        return;
    if (m_Channel)
        system->channelSetMode(m_Channel, m_Loop ? kModeLoopNormal : kModeLoopOff);
    // One-shots do not loop even on a looping source: their records are freed when the channel
    // ends, which a loop would put off until Stop.
    for (OneShot* oneShot : m_OneShots)
        system->channelSetMode(oneShot->channel, kModeLoopOff);
}

void AudioSource::SetConeSettings(float inside, float outside, float outsideVolume)
{
    System* system = GetAudioSystem();
    if (system && m_Channel)
    {
        system->channelSet3DConeSettings(m_Channel, inside, outside, outsideVolume);
        system->channelGet3DConeSettings(m_Channel, &m_ConeInsideAngle, &m_ConeOutsideAngle, &m_ConeOutsideVolume);
    }
    else
    {
        m_ConeInsideAngle = inside;
        m_ConeOutsideAngle = outside;
        m_ConeOutsideVolume = outsideVolume;
    }
    if (system)
        for (OneShot* oneShot : m_OneShots)
            system->channelSet3DConeSettings(oneShot->channel, m_ConeInsideAngle, m_ConeOutsideAngle,
                                             m_ConeOutsideVolume);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // A playing channel changes its group at once. ApplyAllSettings comes through here too, so
    // applying the settings also routes the channels again.
    if (m_Channel)
        RouteChannel(m_Channel);
    for (OneShot* oneShot : m_OneShots)
        RouteChannel(oneShot->channel);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    if (m_Channel)
        RouteChannel(m_Channel);
    for (OneShot* oneShot : m_OneShots)
        RouteChannel(oneShot->channel);
}

void AudioSource::SetPanLevel(float level)
{
    // Replaces the whole curve, so a pan level that varied with distance is lost.
    SetConstant(m_PanLevelCustomCurve, ClampToRange(level, 0.0f, 1.0f));
}

void AudioSource::SetSpread(float degrees)
{
    // Stored as a fraction of a full circle: 90 degrees become 0.25, and UpdateSpatialAttributes
    // multiplies by 360 again.
    SetConstant(m_SpreadCustomCurve, ClampToRange(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetPanLevel() const
{
    // A curve over distance has no single level, so the value of its first key is reported.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() > 0 ? 360.0f * m_SpreadCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::ApplyAllSettings()
{
    // The cone's three values go through one kit call; each is set in turn.
    SetConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    SetConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    SetConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    SetMinDistance(m_MinDistance);
    // Follows the minimum, because SetMaxDistance uses the stored minimum as its floor.
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetBypassEffects(m_BypassEffects);
    System* system = GetAudioSystem();
    AudioClip* clip = GetAudioClip();
    // Applies to the main channel alone: whether it plays in 2D or 3D is decided by the clip, not
    // by the source.
    if (system && clip && m_Channel)
        system->channelSetMode(m_Channel, clip->m_3D ? kMode3D : kMode2D);
}

void AudioSource::RouteChannel(Channel channel)
{
    System* system = GetAudioSystem();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!system || !manager)
        return;
    // Both groups are made on first use and kept until they are released, so a stopped source
    // holds none in the kit.
    if (!m_DryGroup)
    {
        Result r = system->createChannelGroup("Dry Group", &m_DryGroup);
        if (r != kResultOK)
            manager->ReportKitError(r);
        r = system->groupAddGroup(manager->GetDryParentGroup(), m_DryGroup);
        if (r != kResultOK)
            manager->ReportKitError(r);
    }
    if (!m_WetGroup)
    {
        Result r = system->createChannelGroup("Wet Group", &m_WetGroup);
        if (r != kResultOK)
            manager->ReportKitError(r);
        r = system->groupAddGroup(manager->GetEffectsParentGroup(), m_WetGroup);
        if (r != kResultOK)
            manager->ReportKitError(r);
        // Only a new group has its filters attached here; those added later come in through
        // SourceDidAddComponent.
        AttachFilterChain();
    }
    if (!channel)
        return;
    // Ignoring the listener volume also passes by every filter.
    ChannelGroup group = m_IgnoreListenerVolume ? manager->GetIgnoreVolumeGroup()
                       : m_BypassEffects        ? m_DryGroup
                                                : m_WetGroup;
    // With both switches on, the ignore-volume group wins over the dry group, because its test
    // comes first.
    system->channelSetChannelGroup(channel, group);
}

void AudioSource::AttachFilterChain()
{
    if (!m_WetGroup)
        return;
    AudioFilter::AttachFiltersOf(GetGameObjectPtr(), m_WetGroup, true);
}

void AudioSource::UpdateChannels()
{
    System* system = GetAudioSystem();
    if (!system)
        return;
    // The index moves on only past a one-shot that is kept, since erasing one shifts the next into
    // the same slot.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        OneShot* oneShot = m_OneShots[i];
        bool playing = true;
        Result r = system->channelIsPlaying(oneShot->channel, &playing);
        // An invalid handle means the sound is over. Another error does not prove that, so the
        // one-shot is kept and looked at again in the next step.
        if (r == kResultInvalidHandle)
            playing = false;
        else if (r != kResultOK)
            playing = true;
        if (playing && UpdateSpatialAttributes(oneShot->channel))
        {
            ++i;
            continue;
        }
        // An invalid handle has nothing left to stop.
        if (r != kResultInvalidHandle)
            system->channelStop(oneShot->channel);
        delete oneShot;
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
    if (m_Channel)
    {
        bool paused = false;
        Result r = system->channelGetPaused(m_Channel, &paused);
        // Dropping the dead handle makes IsPlaying report false, lets the getters fall back to the
        // fields and sends the next Play straight to a new channel.
        if (r == kResultInvalidHandle)
            m_Channel = Channel();
        else if (!paused)
            UpdateSpatialAttributes(m_Channel);
    }
}

bool AudioSource::UpdateSpatialAttributes(Channel channel)
{
    System* system = GetAudioSystem();
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!channel || !system || !manager)
        return false;
    bool playing = false;
    if (system->channelIsPlaying(channel, &playing) == kResultInvalidHandle)
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    // Reports true because the channel is still alive; UpdateChannels would take false as the end
    // of a one-shot and cut it off.
    if (!transform)
        return true;
    const Vector3f position = transform->GetPosition();
    Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
    // A Rigidbody supplies its own velocity; otherwise it is worked out from the present and the
    // last known position.
    const Vector3f velocity = body ? body->GetVelocity() : AudioVelocity(position, m_LastPosition);
    // The cone is always full; its orientation follows the rotation anyway.
    const Vector3f orientation = Vector3f::NormalizeOrZero(EulerAnglesFromQuaternion(transform->GetRotation()));
    Vector kitOrientation = KitVector(orientation);
    system->channelSet3DConeOrientation(channel, &kitOrientation);
    Vector kitPosition = KitVector(position), kitVelocity = KitVector(velocity);
    system->channelSet3DAttributes(channel, &kitPosition, &kitVelocity);
    // Without a listener there is no distance to measure, so pan level, spread and the low-pass
    // cutoff keep their earlier values.
    if (AudioListener* listener = manager->GetActiveListener())
    {
        const float distance = Magnitude(position - listener->GetLastPosition());
        system->channelSet3DPanLevel(channel, CurveAt(m_PanLevelCustomCurve, distance));
        if (GetAudioClip())
            system->channelSet3DSpread(channel, CurveAt(m_SpreadCustomCurve, distance) * 360.0f);
        AudioLowPassFilter* lowPass = gameObject->QueryComponent<AudioLowPassFilter>();
        // A curve with fewer than two keys does not vary with distance, so the filter's own cutoff
        // is left alone.
        if (lowPass && lowPass->m_LowpassLevelCustomCurve.GetKeyCount() >= 2)
        {
            const float level = CurveAt(lowPass->m_LowpassLevelCustomCurve, distance);
            // Level 0 gives 22000, 0.5 gives 11005 and 1 gives 10, so a higher level muffles the
            // sound more.
            lowPass->m_CutoffFrequency = 22000.0f - 21990.0f * level;
            lowPass->Update();
        }
    }
    m_LastPosition = position;
    return true;
}

void AudioSource::ReleaseKitObjects()
{
    // The sounds end first, then the game object's filters give up their kit objects. No handle
    // kept here may outlive the kit; the next Play makes a new channel and new groups.
    Stop();
    AudioFilter::ReleaseFiltersOf(GetGameObjectPtr());
    ReleaseGroups();
}

uint64_t ScriptDelayToOutputSamples(uint64_t delay, int outputRate)
{
    if (delay == 0)
        return 0;
    // The delay counts samples at 44100 per second: 22050 is half a second and becomes 24000 at an
    // output rate of 48000. A fraction of a sample is dropped.
    return uint64_t(double(delay) * (double(outputRate) / 44100.0));
}
