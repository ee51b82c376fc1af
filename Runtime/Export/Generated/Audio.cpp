// Internal-call bodies of the audio settings, clips, listener, sources,
// reverb zones and filters.

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

// Without an audio manager (or without a kit) the settings read as the
// manager's defaults would, and setting the mode does nothing.
extern "C" int AudioSettings_CUSTOM_get_driverCaps()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    // Reports what the manager gives as the driver's speaker mode, which can differ from the mode
    // in use that get_speakerMode returns.
    return manager != nullptr ? manager->GetDriverSpeakerMode() : AudioKit::kSpeakerModeStereo;
}

extern "C" int AudioSettings_CUSTOM_get_speakerMode()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    return manager != nullptr ? manager->GetSpeakerMode() : AudioKit::kSpeakerModeStereo;
}

extern "C" void AudioSettings_CUSTOM_set_speakerMode(int mode)
{
    // The manager does the work of changing the mode; a script that wants to know the outcome has
    // to read the property again.
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->SetSpeakerMode(mode);
}

extern "C" int AudioSettings_CUSTOM_get_outputSampleRate()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    // 0 tells a script that no rate is known. AudioSource_CUSTOM_Play below falls back to 44100
    // instead, because it needs a rate to convert with.
    return manager != nullptr ? manager->GetOutputSampleRate() : 0;
}

extern "C" float AudioClip_CUSTOM_get_length(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    // The clip getters share this form: without a native clip behind the managed object they
    // answer zero, and nothing is touched.
    return clip != nullptr ? clip->GetLengthSeconds() : 0.0f;
}

extern "C" int AudioClip_CUSTOM_get_samples(MonoObject* self)
{
    AudioClip* clip = NativeObjectOrRecord<AudioClip>(self);
    // The cast gives managed code the signed int its property is declared with.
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
    // A missing clip reads as not ready, so a script that waits for readiness does not go on to
    // play nothing.
    return clip != nullptr && clip->IsReadyToPlay();
}

namespace
{
// A managed float array's storage and length (null counts as empty).
float* SampleStorage(MonoArray* samples, int* count)
{
    *count = ManagedArrayLengthOrZero(samples);
    // Points into the managed array itself, so what is written through it lands directly in the
    // script's array with no copy back. An empty array has no element 0 to point at, hence the
    // null, which callers test before use. The pointer is meant for the duration of the call and
    // should not be kept.
    return *count > 0 ? reinterpret_cast<float*>(mono_array_addr_with_size(samples, sizeof(float), 0)) : nullptr;
}

// A script's float as an unsigned count: negative and NaN give 0, too large
// the largest.
unsigned FloatToUnsigned(float value)
{
    // Written as a negated comparison because NaN fails every comparison: value <= 0.0f would let
    // it through to the cast. So -3, 0 and NaN all give 0.
    if (!(value > 0.0f))
        return 0;
    // Converting a float that does not fit is undefined in C++, so large values are caught first.
    // The literal rounds to 4294967296 as a float; the next smaller float, 4294967040, still fits
    // and goes on to the cast.
    if (value >= 4294967295.0f)
        return std::numeric_limits<unsigned>::max();
    // The cast drops the fraction and does not round: 10.9 becomes 10.
    return unsigned(value);
}

// Logs that a removed property was used. The name comes from the macro argument turned into text,
// so a script touching minVolume sees that word at the start of the message.
void ReportUnsupported(const char* name)
{
    ErrorString(std::string(name) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
} // namespace

// Listener: volume and pause belong to the audio manager.

extern "C" float AudioListener_CUSTOM_get_volume()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    // There is no self parameter: the volume is one value for the whole player, and without a
    // manager it reads as full volume.
    return manager != nullptr ? manager->GetListenerVolume() : 1.0f;
}

extern "C" void AudioListener_CUSTOM_set_volume(float volume)
{
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->SetListenerVolume(volume);
}

extern "C" mono_bool AudioListener_CUSTOM_get_pause()
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    // The pause state is a number, and any nonzero state reads as paused, not just the one the
    // setter below writes.
    return manager != nullptr && manager->GetPauseState() != 0;
}

extern "C" void AudioListener_CUSTOM_set_pause(mono_bool pause)
{
    // Writes 2 for pause and 0 for resume. The getter tests against 0, so it agrees with both; a
    // change of the value 2 has to keep it nonzero.
    if (AudioManager* manager = AudioManagerInstanceIfExists())
        manager->SetPauseState(pause ? 2 : 0);
}

extern "C" int AudioListener_CUSTOM_get_velocityUpdateMode(MonoObject* self)
{
    // Unlike volume and pause, this setting belongs to the single listener component, so it needs
    // the native object.
    AudioListener* listener = NativeObjectOrRecord<AudioListener>(self);
    return listener != nullptr ? listener->GetVelocityUpdateMode() : 0;
}

extern "C" void AudioListener_CUSTOM_set_velocityUpdateMode(MonoObject* self, int mode)
{
    if (AudioListener* listener = NativeObjectOrRecord<AudioListener>(self))
        listener->SetVelocityUpdateMode(mode);
}

extern "C" void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    // What the listener hears is read from the master channel group, the mix of the whole system,
    // which is why no listener object is passed in.
    AudioKit::System* system = GetAudioSystem();
    AudioKit::ChannelGroup master;
    int count = 0;
    float* data = SampleStorage(samples, &count);
    // The order of the tests matters: the system must exist before it is asked for the group, and
    // the group handle is filled only by that last call. If any test fails, the script's array
    // keeps its old contents.
    if (system && data && system->getMasterChannelGroup(&master) == AudioKit::kResultOK)
        system->groupGetWaveData(master, data, count, channel);
}

extern "C" void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    // The same path as GetOutputDataHelper above, but for the spectrum of the master mix.
    AudioKit::System* system = GetAudioSystem();
    AudioKit::ChannelGroup master;
    int count = 0;
    float* data = SampleStorage(samples, &count);
    // The count is the full length of the script's array, so the script chooses the size of the
    // spectrum by the array it passes. Channel and window go to the kit as they are.
    if (system && data && system->getMasterChannelGroup(&master) == AudioKit::kResultOK)
        system->groupGetSpectrum(master, data, count, channel, window);
}

// Source.

extern "C" void AudioSource_CUSTOM_Play(MonoObject* self, uint64_t delay)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    if (source == nullptr)
        return;
    // The rate is asked only for a delay.
    if (delay != 0)
    {
        AudioManager* manager = AudioManagerInstanceIfExists();
        // Converts the script's delay into samples at the output rate, which is what the source
        // expects. Without a manager 44100 is assumed. A delay of 0 skips this block and reaches
        // Play unchanged.
        delay = ScriptDelayToOutputSamples(delay, manager != nullptr ? manager->GetOutputSampleRate() : 44100);
    }
    source->Play(delay);
}

extern "C" void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clipObject, float volumeScale)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    // A null clip ends the call quietly, with no exception recorded for it here.
    if (source == nullptr || clipObject == nullptr)
        return;
    // The cast gives null when the native object is not an audio clip, so a wrong or already
    // destroyed object plays nothing.
    AudioClip* clip = dynamic_pptr_cast<AudioClip>(NativeObjectFromManagedIfExists(clipObject));
    if (clip != nullptr)
        source->PlayOneShot(*clip, volumeScale);
}

extern "C" void AudioSource_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (AudioSource* source = NativeObjectOrRecord<AudioSource>(self))
        source->Stop();
}

extern "C" void AudioSource_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self)
{
    if (AudioSource* source = NativeObjectOrRecord<AudioSource>(self))
        source->Pause();
}

extern "C" mono_bool AudioSource_CUSTOM_get_isPlaying(MonoObject* self)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    // A missing source reads as not playing.
    return source != nullptr && source->IsPlaying();
}

extern "C" MonoObject* AudioSource_CUSTOM_get_clip(MonoObject* self)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    return source != nullptr ? GetOrCreateManagedObject(source->GetAudioClip()) : nullptr;
}

extern "C" void AudioSource_CUSTOM_set_clip(MonoObject* self, MonoObject* clipObject)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    // Unlike PlayOneShot, this has no early exit for a missing clip: a null result of the cast is
    // passed on, which is how a script takes the clip off the source.
    if (source != nullptr)
        source->SetAudioClip(dynamic_pptr_cast<AudioClip>(NativeObjectFromManagedIfExists(clipObject)));
}

extern "C" float AudioSource_CUSTOM_get_time(MonoObject* self)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    // The position in seconds; the timeSamples pair below gives the same access in samples.
    return source != nullptr ? source->GetTime() : 0.0f;
}

extern "C" void AudioSource_CUSTOM_set_time(MonoObject* self, float seconds)
{
    if (AudioSource* source = NativeObjectOrRecord<AudioSource>(self))
        source->SetTime(seconds);
}

extern "C" int AudioSource_CUSTOM_get_timeSamples(MonoObject* self)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    // The cast suits the signed int of the managed property; a missing source reads as position 0.
    return source != nullptr ? int(source->GetTimeSamples()) : 0;
}

extern "C" void AudioSource_CUSTOM_set_timeSamples(MonoObject* self, int samples)
{
    // Negative positions are raised to 0 before the cast. Without that, -5 would turn into
    // 4294967291 and ask for a position far past the end of any normal clip.
    if (AudioSource* source = NativeObjectOrRecord<AudioSource>(self))
        source->SetTimeSamples(uint32_t(std::max(0, samples)));
}

// Plain properties: the getter reads, the setter goes through the source's
// setter (clamps, kit calls, routing).
#define NIVEX_SOURCE_PROPERTY(NAME, TYPE, MANAGED, GETTER, SETTER)                                            \
    extern "C" MANAGED AudioSource_CUSTOM_get_##NAME(MonoObject* self)                                      \
    {                                                                                                       \
        AudioSource* source = NativeObjectOrRecord<AudioSource>(self);                                      \
        return source != nullptr ? MANAGED(source->GETTER()) : MANAGED();                                   \
    }                                                                                                       \
    extern "C" void AudioSource_CUSTOM_set_##NAME(MonoObject* self, MANAGED value)                          \
    {                                                                                                       \
        if (AudioSource* source = NativeObjectOrRecord<AudioSource>(self))                                  \
            source->SETTER(TYPE(value));                                                                    \
    }

// Each line produces a getter and a setter, here AudioSource_CUSTOM_get_volume and
// AudioSource_CUSTOM_set_volume. The first argument becomes part of the exported symbol, so it has
// to stay in step with the registration entries. TYPE is what the native setter takes and MANAGED
// what crosses to scripts: for loop, any nonzero mono_bool becomes true. Without a source the
// getter returns the zero of its managed type, even for pitch and volume, and the setter does
// nothing.
NIVEX_SOURCE_PROPERTY(volume, float, float, GetVolume, SetVolume)
NIVEX_SOURCE_PROPERTY(pitch, float, float, GetPitch, SetPitch)
NIVEX_SOURCE_PROPERTY(loop, bool, mono_bool, GetLoop, SetLoop)
NIVEX_SOURCE_PROPERTY(mute, bool, mono_bool, GetMute, SetMute)
NIVEX_SOURCE_PROPERTY(priority, int, int, GetPriority, SetPriority)
NIVEX_SOURCE_PROPERTY(pan, float, float, GetPan, SetPan)
NIVEX_SOURCE_PROPERTY(panLevel, float, float, GetPanLevel, SetPanLevel)
NIVEX_SOURCE_PROPERTY(spread, float, float, GetSpread, SetSpread)
NIVEX_SOURCE_PROPERTY(dopplerLevel, float, float, GetDopplerLevel, SetDopplerLevel)
NIVEX_SOURCE_PROPERTY(minDistance, float, float, GetMinDistance, SetMinDistance)
NIVEX_SOURCE_PROPERTY(maxDistance, float, float, GetMaxDistance, SetMaxDistance)
NIVEX_SOURCE_PROPERTY(rolloffMode, int, int, GetRolloffMode, SetRolloffMode)
NIVEX_SOURCE_PROPERTY(bypassEffects, bool, mono_bool, GetBypassEffects, SetBypassEffects)
NIVEX_SOURCE_PROPERTY(ignoreListenerVolume, bool, mono_bool, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
NIVEX_SOURCE_PROPERTY(playOnAwake, bool, mono_bool, GetPlayOnAwake, SetPlayOnAwake)
NIVEX_SOURCE_PROPERTY(velocityUpdateMode, int, int, GetVelocityUpdateMode, SetVelocityUpdateMode)
#undef NIVEX_SOURCE_PROPERTY

// Sample arrays are written up to their own length only.
extern "C" void AudioSource_CUSTOM_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    // Reads this one source, where the listener's helper of the same name reads the whole mix.
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    int count = 0;
    float* data = SampleStorage(samples, &count);
    // Both are needed: with no source, or with a null or empty array, the call returns and leaves
    // the array as it was.
    if (source != nullptr && data != nullptr)
        source->GetOutputData(data, count, channel);
}

extern "C" void AudioSource_CUSTOM_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    AudioSource* source = NativeObjectOrRecord<AudioSource>(self);
    int count = 0;
    float* data = SampleStorage(samples, &count);
    // The array length sets the size of the spectrum, as in the listener's version; channel and
    // window are passed through unchanged.
    if (source != nullptr && data != nullptr)
        source->GetSpectrumData(data, count, channel, window);
}

// Members without native state any more.
#define NIVEX_SOURCE_UNSUPPORTED(NAME)                                                                        \
    extern "C" float AudioSource_CUSTOM_get_##NAME(MonoObject*)                                             \
    {                                                                                                       \
        ReportUnsupported(#NAME);                                                                           \
        return 0.0f;                                                                                        \
    }                                                                                                       \
    extern "C" void AudioSource_CUSTOM_set_##NAME(MonoObject*, float) { ReportUnsupported(#NAME); }

// Each line keeps a getter and a setter, so that scripts using the old property still bind. Both
// log the error on every use; the getter then returns 0 and the setter drops the value. Reading
// rolloffFactor after setting it to 2 therefore gives 0.
NIVEX_SOURCE_UNSUPPORTED(rolloffFactor)
NIVEX_SOURCE_UNSUPPORTED(minVolume)
NIVEX_SOURCE_UNSUPPORTED(maxVolume)
#undef NIVEX_SOURCE_UNSUPPORTED

// Reverb zone: every property change is clamped and applied at once.

extern "C" int AudioReverbZone_CUSTOM_get_reverbPreset(MonoObject* self)
{
    // Reads the stored field directly, with 0 for a missing zone.
    AudioReverbZone* zone = NativeObjectOrRecord<AudioReverbZone>(self);
    return zone != nullptr ? zone->m_ReverbPreset : 0;
}

extern "C" void AudioReverbZone_CUSTOM_set_reverbPreset(MonoObject* self, int preset)
{
    // Goes through the zone's own setter and not through the field, so that choosing a preset is
    // applied like any other change.
    if (AudioReverbZone* zone = NativeObjectOrRecord<AudioReverbZone>(self))
        zone->SetReverbPreset(preset);
}

// The getter reads the field straight from the zone. The setter passes a pointer to the member
// instead of assigning it, so that one function, SetProperty, handles every property below;
// assigning the field here would bypass the clamping and applying done there.
#define NIVEX_ZONE_PROPERTY(NAME, TYPE, FIELD)                                                                \
    extern "C" TYPE AudioReverbZone_CUSTOM_get_##NAME(MonoObject* self)                                     \
    {                                                                                                       \
        AudioReverbZone* zone = NativeObjectOrRecord<AudioReverbZone>(self);                                \
        return zone != nullptr ? zone->FIELD : TYPE();                                                      \
    }                                                                                                       \
    extern "C" void AudioReverbZone_CUSTOM_set_##NAME(MonoObject* self, TYPE value)                         \
    {                                                                                                       \
        if (AudioReverbZone* zone = NativeObjectOrRecord<AudioReverbZone>(self))                            \
            zone->SetProperty(&AudioReverbZone::FIELD, value);                                              \
    }

// For example, the room line makes a setter that calls SetProperty with &AudioReverbZone::m_Room
// and the script's int. A new property needs a line here and an entry in the manifest that the
// registration is written from.
NIVEX_ZONE_PROPERTY(minDistance, float, m_MinDistance)
NIVEX_ZONE_PROPERTY(maxDistance, float, m_MaxDistance)
NIVEX_ZONE_PROPERTY(room, int, m_Room)
NIVEX_ZONE_PROPERTY(roomHF, int, m_RoomHF)
NIVEX_ZONE_PROPERTY(roomLF, int, m_RoomLF)
NIVEX_ZONE_PROPERTY(decayTime, float, m_DecayTime)
NIVEX_ZONE_PROPERTY(decayHFRatio, float, m_DecayHFRatio)
NIVEX_ZONE_PROPERTY(reflections, int, m_Reflections)
NIVEX_ZONE_PROPERTY(reflectionsDelay, float, m_ReflectionsDelay)
NIVEX_ZONE_PROPERTY(reverb, int, m_Reverb)
NIVEX_ZONE_PROPERTY(reverbDelay, float, m_ReverbDelay)
NIVEX_ZONE_PROPERTY(HFReference, float, m_HFReference)
NIVEX_ZONE_PROPERTY(LFReference, float, m_LFReference)
NIVEX_ZONE_PROPERTY(roomRolloffFactor, float, m_RoomRolloffFactor)
NIVEX_ZONE_PROPERTY(diffusion, float, m_Diffusion)
NIVEX_ZONE_PROPERTY(density, float, m_Density)
#undef NIVEX_ZONE_PROPERTY

// Filters: setters store the value as it is and hand the parameters to the unit.
template <class T> float FilterGet(MonoObject* self, float T::*field)
{
    // The member pointer picks the field and also settles T, so one template serves the float
    // fields of all the filter classes. A missing filter reads as 0.
    T* filter = NativeObjectOrRecord<T>(self);
    return filter != nullptr ? filter->*field : 0.0f;
}

template <class T> void FilterSet(MonoObject* self, float T::*field, float value)
{
    // Without a native filter neither step runs, so the value is dropped.
    if (T* filter = NativeObjectOrRecord<T>(self))
    {
        // The value has to be stored before Update, which passes the filter's current parameters
        // to the unit; the other way round the unit would stay one change behind. There is no
        // clamping on this path, so a getter returns just what was set.
        filter->*field = value;
        filter->Update();
    }
}

// The six filter macros, from low pass to reverb, have the same form and differ only in the class
// they name. Each is a thin exported shell around FilterGet and FilterSet, needed because a
// template cannot have the C linkage that the registered functions use.
#define NIVEX_LOWPASS_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioLowPassFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioLowPassFilter::FIELD); }     \
    extern "C" void AudioLowPassFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioLowPassFilter::FIELD, value);                                                                 \
    }
// The first argument is the name exported to scripts and the second the native field, so their
// spellings may differ, as lowpassResonaceQ and m_LowpassResonanceQ do. Changing the first would
// change the symbol that the registration entries refer to.
NIVEX_LOWPASS_PROPERTY(cutoffFrequency, m_CutoffFrequency)
NIVEX_LOWPASS_PROPERTY(lowpassResonaceQ, m_LowpassResonanceQ)
#undef NIVEX_LOWPASS_PROPERTY

#define NIVEX_HIGHPASS_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioHighPassFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioHighPassFilter::FIELD); }     \
    extern "C" void AudioHighPassFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioHighPassFilter::FIELD, value);                                                                 \
    }
NIVEX_HIGHPASS_PROPERTY(cutoffFrequency, m_CutoffFrequency)
NIVEX_HIGHPASS_PROPERTY(highpassResonaceQ, m_HighpassResonanceQ)
#undef NIVEX_HIGHPASS_PROPERTY

#define NIVEX_DISTORTION_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioDistortionFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioDistortionFilter::FIELD); }     \
    extern "C" void AudioDistortionFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioDistortionFilter::FIELD, value);                                                                 \
    }
NIVEX_DISTORTION_PROPERTY(distortionLevel, m_DistortionLevel)
#undef NIVEX_DISTORTION_PROPERTY

#define NIVEX_ECHO_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioEchoFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioEchoFilter::FIELD); }     \
    extern "C" void AudioEchoFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioEchoFilter::FIELD, value);                                                                 \
    }
NIVEX_ECHO_PROPERTY(decayRatio, m_DecayRatio)
NIVEX_ECHO_PROPERTY(dryMix, m_DryMix)
NIVEX_ECHO_PROPERTY(wetMix, m_WetMix)
#undef NIVEX_ECHO_PROPERTY

#define NIVEX_CHORUS_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioChorusFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioChorusFilter::FIELD); }     \
    extern "C" void AudioChorusFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioChorusFilter::FIELD, value);                                                                 \
    }
NIVEX_CHORUS_PROPERTY(dryMix, m_DryMix)
NIVEX_CHORUS_PROPERTY(wetMix1, m_WetMix1)
NIVEX_CHORUS_PROPERTY(wetMix2, m_WetMix2)
NIVEX_CHORUS_PROPERTY(wetMix3, m_WetMix3)
NIVEX_CHORUS_PROPERTY(delay, m_Delay)
NIVEX_CHORUS_PROPERTY(rate, m_Rate)
NIVEX_CHORUS_PROPERTY(depth, m_Depth)
NIVEX_CHORUS_PROPERTY(feedback, m_FeedBack)
#undef NIVEX_CHORUS_PROPERTY

#define NIVEX_REVERB_PROPERTY(NAME, FIELD)                                                                              \
    extern "C" float AudioReverbFilter_CUSTOM_get_##NAME(MonoObject* self) { return FilterGet(self, &AudioReverbFilter::FIELD); }     \
    extern "C" void AudioReverbFilter_CUSTOM_set_##NAME(MonoObject* self, float value)                                 \
    {                                                                                                       \
        FilterSet(self, &AudioReverbFilter::FIELD, value);                                                                 \
    }
NIVEX_REVERB_PROPERTY(dryLevel, m_DryLevel)
NIVEX_REVERB_PROPERTY(room, m_Room)
NIVEX_REVERB_PROPERTY(roomHF, m_RoomHF)
NIVEX_REVERB_PROPERTY(roomRolloff, m_RoomRolloff)
NIVEX_REVERB_PROPERTY(decayTime, m_DecayTime)
NIVEX_REVERB_PROPERTY(decayHFRatio, m_DecayHFRatio)
NIVEX_REVERB_PROPERTY(reflectionsLevel, m_ReflectionsLevel)
NIVEX_REVERB_PROPERTY(reflectionsDelay, m_ReflectionsDelay)
NIVEX_REVERB_PROPERTY(reverbLevel, m_ReverbLevel)
NIVEX_REVERB_PROPERTY(reverbDelay, m_ReverbDelay)
NIVEX_REVERB_PROPERTY(diffusion, m_Diffusion)
NIVEX_REVERB_PROPERTY(density, m_Density)
NIVEX_REVERB_PROPERTY(hfReference, m_HFReference)
NIVEX_REVERB_PROPERTY(roomLF, m_RoomLF)
NIVEX_REVERB_PROPERTY(lFReference, m_LFReference)
#undef NIVEX_REVERB_PROPERTY

// The echo's delay is a whole number of milliseconds.
extern "C" float AudioEchoFilter_CUSTOM_get_delay(MonoObject* self)
{
    // Written out by hand because m_Delay is not a float, while FilterGet and FilterSet accept
    // only pointers to float members. The stored count is turned back into a float for the script.
    AudioEchoFilter* filter = NativeObjectOrRecord<AudioEchoFilter>(self);
    return filter != nullptr ? float(filter->m_Delay) : 0.0f;
}

extern "C" void AudioEchoFilter_CUSTOM_set_delay(MonoObject* self, float value)
{
    if (AudioEchoFilter* filter = NativeObjectOrRecord<AudioEchoFilter>(self))
    {
        // The fraction is lost here: setting 250.7 stores 250, and the getter then returns 250.
        // Negative values and NaN store 0. A direct cast would be undefined for those out of
        // range, which is why the helper is used.
        filter->m_Delay = FloatToUnsigned(value);
        // As in FilterSet, this has to come after the store for the unit to receive the new delay.
        filter->Update();
    }
}

extern "C" int AudioReverbFilter_CUSTOM_get_reverbPreset(MonoObject* self)
{
    // The preset is an int, so it too stays outside the float templates; 0 is the answer for a
    // missing filter.
    AudioReverbFilter* filter = NativeObjectOrRecord<AudioReverbFilter>(self);
    return filter != nullptr ? filter->m_ReverbPreset : 0;
}

extern "C" void AudioReverbFilter_CUSTOM_set_reverbPreset(MonoObject* self, int preset)
{
    // Calls the filter's preset setter instead of storing the field and calling Update as the
    // other filter properties do, so whatever belongs to a change of preset is left to that
    // function.
    if (AudioReverbFilter* filter = NativeObjectOrRecord<AudioReverbFilter>(self))
        filter->SetReverbPreset(preset);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Audio.entries.inc"
