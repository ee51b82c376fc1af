// Internal-call bodies of the audio settings and audio clips.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

// Without an audio manager (or without a kit) the settings read as the
// manager's defaults would, and setting the mode does nothing.
extern "C" int AudioSettings_CUSTOM_get_driverCaps()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager != nullptr ? manager->GetDriverSpeakerMode() : AudioKit::kSpeakerModeStereo;
}

extern "C" int AudioSettings_CUSTOM_get_speakerMode()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager != nullptr ? manager->GetSpeakerMode() : AudioKit::kSpeakerModeStereo;
}

extern "C" void AudioSettings_CUSTOM_set_speakerMode(int mode)
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->SetSpeakerMode(mode);
}

extern "C" int AudioSettings_CUSTOM_get_outputSampleRate()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

extern "C" float AudioClip_CUSTOM_get_length(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    return clip != nullptr ? clip->GetLengthSeconds() : 0.0f;
}

extern "C" int AudioClip_CUSTOM_get_samples(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    return clip != nullptr ? int(clip->GetSampleCount()) : 0;
}

extern "C" int AudioClip_CUSTOM_get_channels(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    return clip != nullptr ? clip->GetChannelCount() : 0;
}

extern "C" int AudioClip_CUSTOM_get_frequency(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    return clip != nullptr ? clip->GetFrequency() : 0;
}

extern "C" mono_bool AudioClip_CUSTOM_get_isReadyToPlay(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    return clip != nullptr && clip->IsReadyToPlay();
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Audio.entries.inc"
