/*
 * Owns the audio kit's system object and drives it from the player loop. Awake creates and
 * configures the system, then installs the hooks through which the loop reaches Update,
 * FixedUpdate and SetPauseState. Listeners, sources and reverb zones sit in intrusive lists that
 * these passes walk; a scheduled source waits in m_PendingStarts until the next Update moves it to
 * m_StartedSources. Changing the speaker mode closes the kit and starts it again on the same
 * system object, so CloseKit has other objects drop their kit handles first. A null m_System means
 * no audio, and the per-frame passes then return at once.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioTransfer.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_CLASS(AudioManager)

namespace
{
// Undecoded bytes each stream reads ahead, in raw bytes (time unit 8).
const unsigned kStreamBufferBytes = 64000;
const int kTimeUnitRawBytes = 8;
const int kVirtualChannels = 100;

// The hooks are plain function pointers and carry no object, so each call looks the manager up
// again and does nothing once it is gone.
void HookUpdate()
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->Update();
}
void HookFixedUpdate()
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->FixedUpdate();
}
void HookSetPauseState(int state)
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->SetPauseState(state);
}

// Searches by class rather than through the manager's lists, so CloseKit also reaches objects that
// are not registered. The result is a separate vector, which stays intact while the callers
// release things. The cast relies on the search returning objects of class T.
template <class T> std::vector<T*> LiveObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfClassID(T::kClassID, &objects);
    std::vector<T*> out;
    out.reserve(objects.size());
    for (Object* object : objects)
        out.push_back(static_cast<T*>(object));
    return out;
}
} // namespace

// Assumes the slot is filled; code that may run before the manager exists or after it is gone
// needs AudioManagerInstanceIfExists.
AudioManager& AudioManagerInstance()
{
    return static_cast<AudioManager&>(GetGlobalManager(kAudioManagerSlot));
}

AudioManager* AudioManagerInstanceIfExists()
{
    return dynamic_pptr_cast<AudioManager>(GetGlobalManagerIfExists(kAudioManagerSlot));
}

AudioKit::System* GetAudioSystem()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager ? manager->GetSystem() : nullptr;
}

// Returns -1 when there is no usable clock: no system, the no-sound output, or a failed query.
// Otherwise the two 32-bit halves are joined, so high 1 and low 5 give 4294967301.
int64_t GetAudioOutputClock()
{
    AudioKit::System* system = GetAudioSystem();
    int output = kOutputNoSound;
    if (system == nullptr || system->getOutput(&output) != kResultOK || output == kOutputNoSound)
        return -1;
    unsigned high = 0, low = 0;
    if (system->getDSPClock(&high, &low) != kResultOK)
        return -1;
    return int64_t((uint64_t(high) << 32) | low);
}

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
}

AudioManager::~AudioManager()
{
    // Has to come before release, because CloseKit still calls the system to free the groups and
    // close it.
    CloseKit();
    if (m_System)
        m_System->release();
    m_System = nullptr;
    m_StartedSources.Clear();
    m_PausedSources.Clear();
    m_Listeners.Clear();
    m_PendingStarts.Clear();
    m_ReverbZones.Clear();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The first hook stands for the three, which Awake sets together. If other code has put its
    // own function there, they are left alone.
    if (hooks.audioUpdate == &HookUpdate)
    {
        hooks.audioUpdate = nullptr;
        hooks.audioFixedUpdate = nullptr;
        hooks.audioSetPauseState = nullptr;
    }
}

// The listener volume and the active speaker mode are not transferred: Awake and InitKit derive
// them from m_Volume and m_DefaultSpeakerMode.
template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kRecordedFieldFlag0x800);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    TransferSInt32(transfer, m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "iOS DSP Buffer Size");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

// Errors.

void AudioManager::RecordKitError(Result result)
{
    // Text and code change under one lock, so they describe the same error. The getters lock
    // separately, so a caller asking for both can get parts of two errors if another is recorded
    // in between.
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    m_LastErrorString = ResultString(result);
    m_LastErrorResult = result;
}

std::string AudioManager::GetLastErrorString() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_LastErrorString;
}

int AudioManager::GetLastErrorResult() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_LastErrorResult;
}

void AudioManager::ReportKitError(Result result)
{
    RecordKitError(result);
    ErrorString(ResultString(result));
}

void AudioManager::ReportKitFailure(const char* message, Result result, bool warning)
{
    // RecordKitError has let go of the mutex by the time the text is logged, so a log handler may
    // ask for the last error without blocking.
    RecordKitError(result);
    std::string text = std::string(message) + ResultString(result);
    if (warning)
        WarningString(text);
    else
        ErrorString(text);
}

// Start and stop.

bool AudioManager::InitKit()
{
    // CloseKit closes the system but keeps m_System, so a reload skips creation and initialises
    // the same object again.
    if (!m_System)
    {
        Kit* kit = GetAudioKit();
        if (!kit)
            return false; // no kit on this platform: no audio, silently
        System* system = nullptr;
        Result r = kit->createSystem(&system);
        if (r != kResultOK || !system)
        {
            ReportKitFailure("FMOD failed to initialize ... ", r != kResultOK ? r : kResultOutOfMemory);
            return false;
        }
        m_System = system;
    }
    if (!InitOutput())
        return false;
    Result r = m_System->setStreamBufferSize(kStreamBufferBytes, kTimeUnitRawBytes);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to initialize ... ", r);
        return false;
    }
    r = m_System->setCallback(&AudioManager::DeviceListChanged);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to setup system callbacks ... ", r);
        return false;
    }
    r = m_System->set3DRolloffCallback(&AudioManager::RolloffCallback);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to setup channel callbacks ... ", r);
        return false;
    }
    r = m_System->getMasterChannelGroup(&m_MasterGroup);
    if (r == kResultOK)
        r = m_System->createChannelGroup(nullptr, &m_IgnoreVolumeGroup);
    if (r == kResultOK)
        r = m_System->createChannelGroup(nullptr, &m_EffectsParentGroup);
    if (r == kResultOK)
        r = m_System->createChannelGroup(nullptr, &m_DryParentGroup);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to setup channel groups ... ", r);
        return false;
    }
    // Both groups hang below the master, so the listener volume scales them. The ignore-volume
    // group is not added to the master here and gets its own volume of 1.
    m_System->groupAddGroup(m_MasterGroup, m_DryParentGroup);
    m_System->groupAddGroup(m_MasterGroup, m_EffectsParentGroup);
    m_System->groupSetVolume(m_IgnoreVolumeGroup, 1.0f);
    // Replaces the mode InitOutput may have lowered for the driver with the requested one. Awake
    // and SetSpeakerMode compare against this value, so a driver that cannot deliver the requested
    // mode does not cause a reload at each Awake.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::InitOutput()
{
    int drivers = 0;
    m_System->getNumDrivers(&drivers);
    // With no output device the kit runs on its no-sound output, so the rest of the setup can
    // still go ahead; GetAudioOutputClock then answers -1.
    if (drivers == 0)
    {
        Result r = m_System->setOutput(kOutputNoSound);
        if (r != kResultOK)
        {
            ReportKitFailure("FMOD failed to initialize nosound device... ", r);
            return false;
        }
    }
    int driver = 0;
    m_System->getDriver(&driver);
    unsigned caps = 0;
    Result r = m_System->getDriverCaps(driver, &caps, nullptr, nullptr, &m_DriverSpeakerMode);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to get driver capabilities ... ", r);
        return false;
    }
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // The lower of the driver's and the requested mode wins. Prologic is exempt because it carries
    // its surround channels inside a stereo signal, which a stereo driver can play.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != kSpeakerModePrologic)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    // Speaker mode, output and buffer size must be set before init. A refused speaker mode is only
    // a warning and the start goes on, while a refused buffer size ends it.
    r = m_System->setSpeakerMode(m_ActiveSpeakerMode);
    if (r != kResultOK)
        ReportKitFailure("FMOD failed to set speaker mode ... ", r, true);

    SessionSettings session;
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    // Without player settings this is false, and the session mixes with other applications' sound.
    bool overrideMusic = settings != nullptr && settings->overrideIPodMusic;
    session.sessionCategory = overrideMusic ? 2 : 1;
    session.forceSpeakerOutput = 0;
    session.forceMixWithOthers = overrideMusic ? 0 : 1;

    // Zero keeps the kit's own buffer size. Otherwise the mixer gets four buffers of this length:
    // 1024 makes 4096 samples in total.
    if (m_DSPBufferSize != 0)
    {
        r = m_System->setDSPBufferSize(unsigned(m_DSPBufferSize), 4);
        if (r != kResultOK)
        {
            ReportKitFailure("FMOD failed to set DSP Buffer size ... ", r);
            return false;
        }
    }
    r = m_System->init(kVirtualChannels, 0, &session);
    if (r != kResultOK)
    {
        ReportKitFailure("FMOD failed to initialize ... ", r);
        return false;
    }
    return true;
}

// Reacts only to type 0 and then selects driver 0, the default device. When the last device has
// gone there is nothing to switch to, so the current output stays as it is.
Result AudioManager::DeviceListChanged(int type)
{
    if (type != 0)
        return kResultOK;
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!manager || !manager->m_System)
        return kResultOK;
    int drivers = 0;
    Result r = manager->m_System->getNumDrivers(&drivers);
    if (r != kResultOK)
        return r;
    if (drivers == 0)
        return kResultOK;
    r = manager->m_System->setDriver(0);
    if (r != kResultOK)
    {
        ErrorString(std::string("FMOD failed to initialize default device...(") + ResultString(r) + ")");
        return r;
    }
    return kResultOK;
}

void AudioManager::Awake(AwakeFromLoadMode)
{
    // The first Awake starts the kit; later ones keep it and just apply settings again. The hooks
    // are installed only once a system exists, so without a kit the player loop never calls in
    // here.
    if (!m_System)
    {
        InitKit();
        m_PauseState = 0;
        if (!m_System)
            return;
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.audioUpdate = &HookUpdate;
        hooks.audioFixedUpdate = &HookFixedUpdate;
        hooks.audioSetPauseState = &HookSetPauseState;
    }
    // Catches a requested mode that changed since the last start, for example through newly loaded
    // settings.
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadKit();
        if (!m_System)
            return;
    }
    m_ListenerVolume = m_Volume;
    ChannelGroup master;
    if (m_System->getMasterChannelGroup(&master) == kResultOK)
        m_System->groupSetVolume(master, m_ListenerVolume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// Users of kit objects let go before the objects themselves: sources, filters and reverbs first,
// then the channel groups, then the clips' sounds, and the system is closed last. Does nothing
// without a system.
void AudioManager::CloseKit()
{
    if (!m_System)
        return;
    for (AudioSource* source : LiveObjects<AudioSource>())
        source->ReleaseKitObjects();
    for (AudioListener* listener : LiveObjects<AudioListener>())
        listener->ReleaseFilters();
    for (AudioReverbZone* zone : LiveObjects<AudioReverbZone>())
        zone->ReleaseReverb();
    // The master goes last, after the groups below it. Clearing each handle keeps a stale one from
    // being used before InitKit makes new groups.
    for (ChannelGroup* group : {&m_IgnoreVolumeGroup, &m_DryParentGroup, &m_EffectsParentGroup, &m_MasterGroup})
    {
        if (*group)
            m_System->groupRelease(*group);
        *group = ChannelGroup();
    }
    for (AudioClip* clip : LiveObjects<AudioClip>())
        clip->ReleaseSounds();
    m_System->close();
}

// InitKit must run before the rest, since clips need the started system and the listeners' filters
// attach to the new effects group. Sources are not started again here.
void AudioManager::ReloadKit()
{
    CloseKit();
    InitKit();
    for (AudioClip* clip : LiveObjects<AudioClip>())
        clip->ReloadSound();
    for (AudioListener& listener : m_Listeners)
        listener.ApplyFilters();
    for (AudioReverbZone& zone : m_ReverbZones)
        zone.Activate();
}

// Per frame.

void AudioManager::Update()
{
    if (!m_System)
        return;
    // Holding the mixer while the starts are set up keeps its clock from moving on between them,
    // so sources scheduled with equal delays begin on the same sample.
    m_System->lockDSP();
    unsigned high = 0, low = 0;
    m_System->getDSPClock(&high, &low);
    const uint64_t clock = (uint64_t(high) << 32) | low;
    for (AudioSource& source : m_PendingStarts)
    {
        if (source.m_StartDelay != 0)
        {
            // The sum is made in 64 bits so that a carry reaches the high half: a clock of
            // 0xFFFFFF00 plus a delay of 0x200 gives high 1 and low 0x100. The delay is set before
            // the channel is unpaused, or it would sound at once.
            uint64_t start = clock + source.m_StartDelay;
            m_System->channelSetDelay(source.m_Channel, kDelayTypeDSPClockStart, unsigned(start >> 32),
                                      unsigned(start & 0xFFFFFFFFu));
        }
        m_System->channelSetPaused(source.m_Channel, source.m_Paused);
    }
    // Appending a source's first node leaves its pending node in place, so
    // the pending list is walked first and emptied after.
    for (AudioSource* source = m_PendingStarts.GetFirst(); source; source = m_PendingStarts.GetNext(*source))
        m_StartedSources.PushBack(*source);
    m_System->unlockDSP();
    m_PendingStarts.Clear();

    // Sources started above are already in the started list and get their first Update in this
    // same frame. The kit's own update comes last, so it works with the positions and velocities
    // just set.
    for (AudioListener& listener : m_Listeners)
        listener.Update();
    for (AudioSource& source : m_StartedSources)
        source.Update();
    for (AudioReverbZone& zone : m_ReverbZones)
        zone.Update();
    m_System->update();
}

// Serves the objects whose velocity follows fixed steps. Pending starts and the kit's own update
// are left to Update.
void AudioManager::FixedUpdate()
{
    if (!m_System)
        return;
    for (AudioListener& listener : m_Listeners)
        listener.FixedUpdate();
    for (AudioSource& source : m_StartedSources)
        source.FixedUpdate();
}

// State 1 is only recorded. State 2 pauses the playing sources and gathers them in
// m_PausedSources, and other values play the gathered ones again. A source that was not playing is
// never gathered, so resuming does not start it.
void AudioManager::SetPauseState(int state)
{
    m_PauseState = state;
    if (state == 1)
        return;
    if (state == 2)
    {
        for (AudioSource* source = m_StartedSources.GetFirst(); source;)
        {
            // Read before the source is paused and pushed onto the other list, since that can
            // relink the node the walk depends on. The resume loop below does the same around
            // Play.
            AudioSource* next = m_StartedSources.GetNext(*source);
            if (source->IsPlaying())
            {
                source->Pause();
                m_PausedSources.PushBack(*source);
            }
            source = next;
        }
        return;
    }
    for (AudioSource* source = m_PausedSources.GetFirst(); source;)
    {
        AudioSource* next = m_PausedSources.GetNext(*source);
        source->Play(0);
        source = next;
    }
}

// Settings.

void AudioManager::SetListenerVolume(float volume)
{
    if (!m_System)
        return;
    // m_Volume keeps the serialized setting, so the next Awake puts the listener volume back to
    // it.
    m_ListenerVolume = volume;
    m_System->groupSetVolume(m_MasterGroup, volume);
}

void AudioManager::SetSpeakerMode(int mode)
{
    // Stored before the reload because InitOutput reads it from here. The reload is needed since
    // the kit takes a speaker mode only before init.
    m_DefaultSpeakerMode = mode;
    if (mode != m_ActiveSpeakerMode)
        ReloadKit();
}

int AudioManager::GetOutputSampleRate()
{
    int rate = 0;
    if (m_System)
        m_System->getSoftwareFormat(&rate, nullptr);
    return rate;
}

void AudioManager::SetListenerAttributes(const Vector& position, const Vector& velocity, const Vector& forward,
                                         const Vector& up)
{
    if (m_System)
        m_System->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

// Lists.

void AudioManager::AddAudioSource(AudioSource& source)
{
    m_StartedSources.PushBack(source);
}

// A source may be waiting in the pending list, which has its own node, so both nodes are unlinked.
void AudioManager::RemoveAudioSource(AudioSource& source)
{
    source.m_Node.RemoveFromList();
    source.m_PendingNode.RemoveFromList();
}

// The delay is in ticks of the mixer clock and counts from the clock read in the next Update, not
// from this call. Until then the source is out of the started list and gets no updates.
void AudioManager::ScheduleSourceStart(AudioSource& source, uint64_t delay)
{
    source.m_Node.RemoveFromList();
    source.m_StartDelay = delay;
    m_PendingStarts.PushBack(source);
}

// Appending puts the newest listener last. As each listener writes the same kit listener 0, the
// last one to send within a pass is the one that holds.
void AudioManager::AddAudioListener(AudioListener& listener)
{
    m_Listeners.PushBack(listener);
}

void AudioManager::RemoveAudioListener(AudioListener& listener)
{
    listener.m_Node.RemoveFromList();
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.PushBack(zone);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    zone.m_Node.RemoveFromList();
}

// 3D.

float AudioManager::RolloffCallback(Channel channel, float distance)
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    if (!manager || !manager->m_System)
        return 0.0f;
    void* userData = nullptr;
    if (manager->m_System->channelGetUserData(channel, &userData) != kResultOK || userData == nullptr)
        return 0.0f;
    uintptr_t address = reinterpret_cast<uintptr_t>(userData);
    // The user data is either a source or, with the lowest bit set, a one-shot record that points
    // to its source. Object alignment leaves that bit free, and it must be masked off before the
    // pointer is used.
    AudioSource* source = (address & 1) ? reinterpret_cast<AudioSource::OneShot*>(address & ~uintptr_t(1))->source
                                        : reinterpret_cast<AudioSource*>(address);
    if (!source)
        return 0.0f;
    const float minDistance = source->m_MinDistance;
    const float maxDistance = source->m_MaxDistance;
    const float rolloffScale = manager->m_RolloffScale;
    switch (source->m_RolloffMode)
    {
    case AudioSource::kRolloffLogarithmic:
    {
        float d = distance;
        // The scale stretches only the part beyond the minimum distance. With minimum 1, scale 2
        // and distance 3, d becomes 1 + 2 * 2 = 5 and the gain 0.2. The floor below prevents a
        // division by zero.
        if (minDistance < d && rolloffScale != 1.0f)
            d = minDistance + rolloffScale * (d - minDistance);
        d = std::max(d, 0.000001f);
        return minDistance / d;
    }
    case AudioSource::kRolloffLinear:
    {
        float range = maxDistance - minDistance;
        // With minimum 10 and maximum 110, a distance of 60 gives 50 / 100 = 0.5. An empty or
        // reversed range gives full gain instead of dividing by zero.
        return range > 0 ? (maxDistance - distance) / range : 1.0f;
    }
    case AudioSource::kRolloffCustom:
    {
        AnimationCurve& curve = source->m_RolloffCustomCurve;
        std::pair<float, float> range = curve.GetTimeRange();
        float t = distance;
        // The curve's time axis is the distance itself. Clamping to the first and last key holds
        // the end values, whatever the curve would do outside its range.
        if (t < range.first)
            t = range.first;
        if (t > range.second)
            t = range.second;
        return curve.Evaluate(t);
    }
    default:
        return 1.0f;
    }
}

// Physics moves a body in fixed steps, so a Rigidbody on the object or on one of its ancestors
// selects mode 1. Measured per frame, such a body would seem to stand still in some frames and
// jump in others.
int AudioManager::GetAutomaticUpdateMode(GameObject& gameObject)
{
    if (gameObject.FindComponentOfClass(Rigidbody::kClassID))
        return 1;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObjectPtr();
        if (owner && owner->FindComponentOfClass(Rigidbody::kClassID))
            return 1;
    }
    return 2;
}

// Sounds.

Sound AudioManager::CreateClipSound(const char* nameOrData, CreateSoundInfo info, uint32_t mode, bool useHardware)
{
    if (!m_System)
        return Sound();
    static const unsigned kDeviceDecoderFirst = 0;
    static const unsigned kSoftwareOnly = 1;
    if (mode & kModeCreateStream)
    {
        if (info.suggestedsoundtype == kSoundTypeMPEG)
            info.suggestedsoundtype = kSoundTypeAudioQueue;
        // The info takes the address of the policy, which is why the two values are static rather
        // than locals.
        info.audioqueuepolicy = useHardware ? &kDeviceDecoderFirst : &kSoftwareOnly;
    }
    Sound sound;
    Result r = m_System->createSound(nameOrData, mode, &info, &sound);
    // A format error gets one more try as plain MPEG, which also takes back the audio queue type
    // chosen above. The info is a copy, so the caller's stays unchanged.
    if (r == kResultFormat)
    {
        info.suggestedsoundtype = kSoundTypeMPEG;
        r = m_System->createSound(nameOrData, mode, &info, &sound);
    }
    if (r != kResultOK)
    {
        // Failures here are recorded but not logged; the caller sees an empty sound and can ask
        // for the last error.
        RecordKitError(r);
        return Sound();
    }
    m_System->soundSetMode(sound, kModeLoopOff);
    return sound;
}

Sound AudioManager::CreateDownloadStream(WWW* download, bool is3D, int soundType, int format, int frequency,
                                         int channels)
{
    if (!m_System)
        return Sound();
    CreateSoundInfo info;
    info.decodebuffersize = 16384;
    info.format = format;
    info.defaultfrequency = frequency;
    info.numchannels = channels;
    info.suggestedsoundtype = soundType;
    // The download travels both as user data and, cast, as the name passed to createSound. It is
    // no file name: the four callbacks below supply the bytes.
    info.userdata = download;
    info.useropen = &DownloadStreamOpen;
    info.userclose = &DownloadStreamClose;
    info.userread = &DownloadStreamRead;
    info.userseek = &DownloadStreamSeek;
    uint32_t mode = kModeLoopNormal | kModeSoftware | kModeCreateStream | (is3D ? kMode3D : kMode2D) |
                    kMode3DCustomRolloff | (soundType == kSoundTypeMPEG ? kModeMPEGSearch : kModeIgnoreTags);
    Sound sound;
    Result r = m_System->createSound(reinterpret_cast<const char*>(download), mode, &info, &sound);
    if (r != kResultOK)
    {
        RecordKitError(r);
        return Sound();
    }
    m_System->soundSetMode(sound, kModeLoopOff);
    return sound;
}

// A channel started paused can be given its delay before it is heard; Update later sets the pause
// flag from the source. On failure the error is recorded and an empty channel returned.
Channel AudioManager::PlayClipSound(Sound sound, bool paused)
{
    if (!m_System)
        return Channel();
    Channel channel;
    Result r = m_System->playSound(kChannelFree, sound, paused, &channel);
    if (r != kResultOK)
    {
        RecordKitError(r);
        return Channel();
    }
    return channel;
}
