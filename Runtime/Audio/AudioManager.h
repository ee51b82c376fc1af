#pragma once
// The global audio settings and the owner of the audio kit: starts the
// kit's system from "mainData"'s settings, builds the fixed tree of channel
// groups every sound plays under, keeps the lists of audio components the
// kit has to hear about, steps them per frame and per fixed step, applies
// the listener volume and the application pause, answers the kit's rolloff
// callback for every 3D channel, restarts the kit when the speaker mode
// changes and records the kit's last error.

#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Audio/AudioKit.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class WWW;

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioManager() override;

    // Starts the kit when needed and applies volume and 3D settings.
    void Awake(AwakeFromLoadMode mode) override;

    // The player loop's steps.
    void Update();
    void FixedUpdate();
    // 0 running (resumes what 2 paused), 1 paused with the sources left
    // alone, 2 every playing source paused.
    void SetPauseState(int state);
    int GetPauseState() const { return m_PauseState; }

    void SetListenerVolume(float volume);
    float GetListenerVolume() const { return m_ListenerVolume; }
    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    int GetOutputSampleRate();
    void SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                               const AudioKit::Vector& forward, const AudioKit::Vector& up);

    // Membership of the component lists.
    void AddAudioSource(AudioSource& source);
    void RemoveAudioSource(AudioSource& source);
    void ScheduleSourceStart(AudioSource& source, uint64_t delay);
    void AddAudioListener(AudioListener& listener);
    void RemoveAudioListener(AudioListener& listener);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    AudioListener* GetActiveListener() { return m_Listeners.GetLast(); }

    // 1 when the game object or an ancestor has a Rigidbody, else 2.
    static int GetAutomaticUpdateMode(GameObject& gameObject);

    // Kit sounds of clips; null (recorded, not logged) on failure.
    AudioKit::Sound CreateClipSound(const char* nameOrData, AudioKit::CreateSoundInfo info, uint32_t mode,
                                    bool useHardware);
    AudioKit::Sound CreateDownloadStream(WWW* download, bool is3D, int soundType, int format, int frequency,
                                         int channels);
    AudioKit::Channel PlayClipSound(AudioKit::Sound sound, bool paused);

    static float RolloffCallback(AudioKit::Channel channel, float distance);
    static AudioKit::Result DeviceListChanged(int type);

    AudioKit::System* GetSystem() const { return m_System; }
    AudioKit::ChannelGroup GetMasterGroup() const { return m_MasterGroup; }
    AudioKit::ChannelGroup GetEffectsParentGroup() const { return m_EffectsParentGroup; }
    AudioKit::ChannelGroup GetDryParentGroup() const { return m_DryParentGroup; }
    AudioKit::ChannelGroup GetIgnoreVolumeGroup() const { return m_IgnoreVolumeGroup; }

    // The kit's text and code of the last failed call; any thread.
    void RecordKitError(AudioKit::Result result);
    // Records the failure and logs the kit's text as an error.
    void ReportKitError(AudioKit::Result result);
    std::string GetLastErrorString() const;
    int GetLastErrorResult() const;

    // Closes the kit (component kit objects, groups, clip sounds, then the
    // system, which stays for the next start).
    void CloseKit();

    // Serialized settings.
    float m_Volume = 1.0f;
    float m_SpeedOfSound = 347.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = AudioKit::kSpeakerModeStereo;
    float m_RolloffScale = 1.0f;
    int m_DSPBufferSize = 0;

private:
    bool InitKit();
    bool InitOutput();
    void ReloadKit();
    // Records the failure and logs the message followed by the kit's text.
    void ReportKitFailure(const char* message, AudioKit::Result result, bool warning = false);

    float m_ListenerVolume = 1.0f;
    int m_PauseState = 0;
    IntrusiveLinkedList<AudioSource, &AudioSource::m_Node> m_StartedSources;
    IntrusiveLinkedList<AudioSource, &AudioSource::m_Node> m_PausedSources;
    IntrusiveLinkedList<AudioListener, &AudioListener::m_Node> m_Listeners;
    IntrusiveLinkedList<AudioSource, &AudioSource::m_PendingNode> m_PendingStarts;
    IntrusiveLinkedList<AudioReverbZone, &AudioReverbZone::m_Node> m_ReverbZones;

    AudioKit::System* m_System = nullptr;
    AudioKit::ChannelGroup m_MasterGroup;
    AudioKit::ChannelGroup m_EffectsParentGroup;
    AudioKit::ChannelGroup m_DryParentGroup;
    AudioKit::ChannelGroup m_IgnoreVolumeGroup;
    int m_ActiveSpeakerMode = AudioKit::kSpeakerModeStereo;
    int m_DriverSpeakerMode = AudioKit::kSpeakerModeStereo;

    // Clips may make their sounds on the loading thread.
    mutable std::mutex m_ErrorMutex;
    std::string m_LastErrorString;
    int m_LastErrorResult = 0;
};

AudioManager& AudioManagerInstance();
AudioManager* AudioManagerInstanceIfExists();
// The running kit system of the audio manager; null without one.
AudioKit::System* GetAudioSystem();
// The running kit's output clock: the frames its output has mixed so far
// (for a device, since it opened; for a wave-file device or a sound file,
// the file's position). -1 without a running kit, and on a silent output (no
// device found): its mix goes nowhere, paced by the wall clock, so its count
// places nothing a run made. Main thread.
int64_t GetAudioOutputClock();
