#include "Platform/Audio/OpenALAudioKit.h"

#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioDecoder.h"

using namespace AudioKit;

namespace
{
const int kMaxSources = 100;
const int kBlockFrames = 1024;
const int kQueuedBlocks = 4;
const int kDefaultRate = 44100;
const float kSpeedOfSound = 340.0f;
const int kDefaultPriority = 128;

// Handles: low 16 bits the slot index + 1, high 16 bits the slot's generation.
uint32_t MakeId(int index, uint16_t generation)
{
    return (uint32_t(generation) << 16) | uint32_t(index + 1);
}
int IdIndex(uint32_t id)
{
    return int(id & 0xFFFF) - 1;
}
uint16_t IdGeneration(uint32_t id)
{
    return uint16_t(id >> 16);
}

struct Vec3
{
    float x = 0, y = 0, z = 0;
};
Vec3 V(const Vector& v) { return {v.x, v.y, v.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

struct SoundSlot
{
    uint16_t generation = 1;
    bool used = false;
    uint32_t mode = 0;
    bool stream = false;
    int type = 0, format = 0, bits = 0, channels = 0, frequency = 0;
    int64_t frames = 0;
    std::vector<float> pcm;                 // a sample's frames
    std::unique_ptr<AudioDecoder> decoder;  // a stream's decoder
    uint32_t playingChannel = 0;            // a stream plays on one channel at a time
};

struct GroupSlot
{
    uint16_t generation = 1;
    bool used = false;
    int parent = -1;
    float volume = 1.0f;
};

struct ChannelSlot
{
    uint16_t generation = 1;
    bool used = false;
    ALuint source = 0;
    ALuint buffers[kQueuedBlocks] = {};
    std::vector<ALuint> freeBuffers;
    int queued = 0;
    int soundIndex = -1;
    uint32_t mode = 0;
    bool paused = true;
    bool started = false;   // the source has been played once
    bool dataEnded = false; // everything of the sound is queued
    float volume = 1.0f;
    bool mute = false;
    float frequency = 0;
    float pan = 0;
    int priority = kDefaultPriority;
    int loopCount = -1;
    int64_t position = 0; // next frame of the sound to queue
    int64_t playedBase = 0;
    int group = -1;
    void* userData = nullptr;
    Vec3 position3D, velocity3D;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f, spread = 0.0f, dopplerLevel = 1.0f;
    float rolloff = 1.0f;
    uint64_t startClock = 0;
    bool hasStartClock = false;
    int64_t silenceFrames = 0; // silence still to queue before the sound
    std::vector<int64_t> blockStarts; // sound position of each queued block (-1 silence)
};

class OpenALSystem : public System
{
public:
    ~OpenALSystem() override { Shutdown(); }

    Result release() override
    {
        delete this;
        return kResultOK;
    }

    Result setOutput(int output) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (output != kOutputAutoDetect && output != kOutputNoSound && output != kOutputRenderByCall)
            return kResultUnsupported;
        m_Output = output;
        return kResultOK;
    }

    Result getNumDrivers(int* count) override
    {
        if (!count)
            return kResultInvalidParam;
        *count = 0;
        if (m_Output != kOutputAutoDetect)
            return kResultOK;
        const ALCchar* list = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")
                                  ? alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER)
                                  : alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        for (const ALCchar* p = list; p && *p; p += strlen(p) + 1)
            ++*count;
        return kResultOK;
    }
    Result getDriver(int* driver) override
    {
        if (!driver)
            return kResultInvalidParam;
        *driver = 0;
        return kResultOK;
    }
    Result setDriver(int driver) override { return driver == 0 ? kResultOK : kResultInvalidParam; }
    Result getDriverCaps(int, unsigned* caps, int* minFrequency, int* maxFrequency, int* speakerMode) override
    {
        if (caps)
            *caps = kCapsOutputStereo;
        if (minFrequency)
            *minFrequency = 8000;
        if (maxFrequency)
            *maxFrequency = 192000;
        if (speakerMode)
            *speakerMode = kSpeakerModeStereo;
        return kResultOK;
    }
    Result setSpeakerMode(int speakerMode) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (speakerMode < kSpeakerModeRaw || speakerMode > kSpeakerModePrologic)
            return kResultInvalidParam;
        m_SpeakerMode = speakerMode;
        return kResultOK;
    }
    Result setDSPBufferSize(unsigned bufferLength, int numBuffers) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (bufferLength == 0 || numBuffers <= 0)
            return kResultInvalidParam;
        m_DSPBufferLength = bufferLength;
        return kResultOK;
    }
    Result setStreamBufferSize(unsigned size, int timeUnit) override
    {
        if (size == 0 || (timeUnit != kTimeUnitMilliseconds && timeUnit != kTimeUnitPCM &&
                          timeUnit != kTimeUnitPCMBytes && timeUnit != 8))
            return kResultInvalidParam;
        m_StreamBufferSize = size;
        return kResultOK;
    }
    Result setCallback(SystemCallback callback) override
    {
        m_SystemCallback = callback;
        return kResultOK;
    }
    Result set3DRolloffCallback(RolloffCallback callback) override
    {
        m_RolloffCallback = callback;
        return kResultOK;
    }

    Result init(int maxChannels, unsigned, const void*) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (maxChannels <= 0)
            return kResultInvalidParam;
        if (m_Output == kOutputAutoDetect)
        {
            std::vector<ALCint> attributes = {ALC_MAX_AUXILIARY_SENDS, 4, ALC_HRTF_SOFT, ALC_FALSE,
                                              ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
            if (m_DSPBufferLength)
            {
                attributes.push_back(ALC_REFRESH);
                attributes.push_back(ALCint(std::max(1u, kDefaultRate / m_DSPBufferLength)));
            }
            attributes.push_back(0);
            m_Device = alcOpenDevice(nullptr);
            if (m_Device)
            {
                m_Context = alcCreateContext(m_Device, attributes.data());
                if (!m_Context)
                {
                    alcCloseDevice(m_Device);
                    m_Device = nullptr;
                }
            }
            if (!m_Device)
                m_Output = kOutputNoSound;
        }
        if (!m_Device)
        {
            ALCint channels = LoopbackChannels();
            m_OutputChannels = channels == ALC_MONO_SOFT ? 1 : channels == ALC_QUAD_SOFT ? 4
                             : channels == ALC_5POINT1_SOFT ? 6 : channels == ALC_7POINT1_SOFT ? 8 : 2;
            m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
            if (!m_Device)
                return kResultOutputInit;
            ALCint attributes[] = {ALC_FREQUENCY, kDefaultRate, ALC_FORMAT_CHANNELS_SOFT, channels,
                                   ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_MAX_AUXILIARY_SENDS, 4,
                                   ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
            m_Context = alcCreateContext(m_Device, attributes);
            if (!m_Context)
            {
                alcCloseDevice(m_Device);
                m_Device = nullptr;
                return kResultOutputInit;
            }
        }
        alcMakeContextCurrent(m_Context);
        ALCint rate = kDefaultRate;
        alcGetIntegerv(m_Device, ALC_FREQUENCY, 1, &rate);
        m_Rate = rate > 0 ? rate : kDefaultRate;
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        alGetError();

        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int count = std::min(maxChannels, kMaxSources);
        m_Channels.clear();
        m_Channels.resize(size_t(count));
        int made = 0;
        for (ChannelSlot& c : m_Channels)
        {
            alGenSources(1, &c.source);
            if (alGetError() != AL_NO_ERROR)
                break;
            alGenBuffers(kQueuedBlocks, c.buffers);
            if (alGetError() != AL_NO_ERROR)
            {
                alDeleteSources(1, &c.source);
                break;
            }
            c.freeBuffers.assign(c.buffers, c.buffers + kQueuedBlocks);
            alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
            ++made;
        }
        m_Channels.resize(size_t(made));
        if (made == 0)
        {
            CloseDevice();
            return kResultOutOfMemory;
        }
        m_Groups.clear();
        m_Groups.resize(1);
        m_Groups[0].used = true;
        m_Clock = 0;
        m_ClockBase = DeviceClockFrames();
        m_Running = true;
        if (m_Output == kOutputAutoDetect)
            m_Worker = std::thread([this] { FeedLoop(); });
        else if (m_Output == kOutputNoSound)
            m_Worker = std::thread([this] { DiscardLoop(); });
        return kResultOK;
    }

    Result close() override
    {
        if (!m_Device)
            return kResultNotInitialized;
        Shutdown();
        return kResultOK;
    }

    Result update() override
    {
        if (!m_Device)
            return kResultNotInitialized;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Output == kOutputAutoDetect && m_SystemCallback)
        {
            ALCint connected = ALC_TRUE;
            alcGetIntegerv(m_Device, ALC_CONNECTED, 1, &connected);
            if (!connected && !m_ReportedDisconnect)
            {
                m_ReportedDisconnect = true;
                m_SystemCallback(0);
            }
        }
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                Apply3D(int(i));
        return kResultOK;
    }

    Result getSoftwareFormat(int* sampleRate, int* channels) override
    {
        if (sampleRate)
            *sampleRate = m_Device ? m_Rate : kDefaultRate;
        if (channels)
            *channels = m_OutputChannels;
        return kResultOK;
    }

    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override
    {
        if (distanceFactor <= 0 || dopplerScale < 0 || rolloffScale < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_DopplerScale = dopplerScale;
        m_DistanceFactor = distanceFactor;
        return kResultOK;
    }

    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up) override
    {
        if (listener != 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (position)
            m_ListenerPosition = V(*position);
        if (velocity)
            m_ListenerVelocity = V(*velocity);
        if (forward)
            m_ListenerForward = V(*forward);
        if (up)
            m_ListenerUp = V(*up);
        return kResultOK;
    }

    Result getMasterChannelGroup(ChannelGroup* group) override
    {
        if (!group)
            return kResultInvalidParam;
        if (!m_Device)
            return kResultNotInitialized;
        group->id = MakeId(0, m_Groups[0].generation);
        return kResultOK;
    }

    Result createChannelGroup(const char*, ChannelGroup* group) override
    {
        if (!group)
            return kResultInvalidParam;
        if (!m_Device)
            return kResultNotInitialized;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        size_t index = 1;
        while (index < m_Groups.size() && m_Groups[index].used)
            ++index;
        if (index == m_Groups.size())
        {
            if (m_Groups.size() >= 0xFFFF)
                return kResultOutOfMemory;
            m_Groups.emplace_back();
        }
        GroupSlot& g = m_Groups[index];
        g.used = true;
        g.parent = -1; // a root until added to another group
        g.volume = 1.0f;
        group->id = MakeId(int(index), g.generation);
        return kResultOK;
    }

    Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound* sound) override
    {
        const bool user = (mode & kModeOpenUser) != 0;
        if (!sound || (!nameOrData && !user))
            return kResultInvalidParam;
        sound->id = 0;
        int type = info ? info->suggestedsoundtype : kSoundTypeUnknown;
        if (type == kSoundTypeXMA || type == 9)
            return kResultFormat;
        std::unique_ptr<AudioDecoder> decoder;
        if (user)
        {
            // Made as it is asked for: always a stream.
            Result r = OpenUserPCMDecoder(info, decoder);
            if (r != kResultOK)
                return r;
            mode |= kModeCreateStream;
        }
        else
        {
            std::unique_ptr<AudioByteSource> source;
            Result r = OpenAudioByteSource(nameOrData, mode, info, source);
            if (r != kResultOK)
                return r;
            r = OpenAudioDecoder(type == kSoundTypeAudioQueue ? kSoundTypeMPEG : type, std::move(source), decoder);
            if (r != kResultOK)
                return r;
        }
        std::unique_ptr<SoundSlot> slot(new SoundSlot);
        slot->mode = mode;
        slot->stream = (mode & kModeCreateStream) != 0;
        slot->type = decoder->type;
        slot->format = decoder->format;
        slot->bits = decoder->bits;
        slot->channels = decoder->channels;
        slot->frequency = decoder->frequency;
        slot->frames = decoder->frames;
        if (slot->stream)
            slot->decoder = std::move(decoder);
        else
        {
            // Decoded whole now, so that playing never touches the decoder.
            std::vector<float>& pcm = slot->pcm;
            int64_t reserve = std::min<int64_t>(decoder->frames, int64_t(1) << 28);
            pcm.reserve(size_t(reserve) * size_t(slot->channels));
            std::vector<float> block(size_t(kBlockFrames) * size_t(slot->channels));
            for (;;)
            {
                long got = decoder->Read(block.data(), kBlockFrames);
                if (got <= 0)
                    break;
                pcm.insert(pcm.end(), block.begin(), block.begin() + got * slot->channels);
            }
            slot->frames = int64_t(pcm.size()) / slot->channels;
            if (slot->frames == 0)
                return kResultFormat;
        }
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        size_t index = 0;
        while (index < m_Sounds.size() && m_Sounds[index] && m_Sounds[index]->used)
            ++index;
        if (index >= 0xFFFF)
            return kResultOutOfMemory;
        if (index == m_Sounds.size())
            m_Sounds.emplace_back();
        uint16_t generation = m_Sounds[index] ? uint16_t(m_Sounds[index]->generation + 1) : 1;
        if (generation == 0)
            generation = 1;
        slot->generation = generation;
        slot->used = true;
        m_Sounds[index] = std::move(slot);
        sound->id = MakeId(int(index), generation);
        return kResultOK;
    }

    Result playSound(int channelIndex, Sound sound, bool paused, Channel* channel) override
    {
        if (!channel)
            return kResultInvalidParam;
        if (!m_Device)
            return kResultNotInitialized;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        int index = -1;
        if (channelIndex == kChannelReuse)
        {
            index = IdIndex(channel->id);
            if (channel->id == 0 || index < 0 || index >= int(m_Channels.size()))
                index = -1;
        }
        else if (channelIndex >= 0)
        {
            if (channelIndex >= int(m_Channels.size()))
                return kResultInvalidParam;
            index = channelIndex;
        }
        // A stream plays on one channel at a time.
        if (s->stream && s->playingChannel)
        {
            int old = IdIndex(s->playingChannel);
            if (old >= 0 && old < int(m_Channels.size()) && m_Channels[size_t(old)].used &&
                MakeId(old, m_Channels[size_t(old)].generation) == s->playingChannel)
                EndChannel(old);
        }
        if (index < 0)
            index = ChooseFreeChannel(kDefaultPriority);
        if (index < 0)
            return kResultNoFreeChannel;
        if (m_Channels[size_t(index)].used)
            EndChannel(index);
        ChannelSlot& c = m_Channels[size_t(index)];
        c.used = true;
        c.soundIndex = IdIndex(sound.id);
        c.mode = s->mode;
        c.paused = true;
        c.started = false;
        c.dataEnded = false;
        c.volume = 1.0f;
        c.mute = false;
        c.frequency = float(s->frequency);
        c.pan = 0;
        c.priority = kDefaultPriority;
        c.loopCount = -1;
        c.position = 0;
        c.playedBase = 0;
        c.group = 0;
        c.userData = nullptr;
        c.position3D = c.velocity3D = Vec3();
        c.minDistance = 1.0f;
        c.maxDistance = 10000.0f;
        c.panLevel = 1.0f;
        c.spread = 0;
        c.dopplerLevel = 1.0f;
        c.rolloff = 1.0f;
        c.hasStartClock = false;
        c.silenceFrames = 0;
        c.blockStarts.clear();
        if (s->stream)
        {
            s->decoder->Rewind();
            s->playingChannel = MakeId(index, c.generation);
        }
        alSourcef(c.source, AL_GAIN, 0.0f);
        alSourcef(c.source, AL_PITCH, 1.0f);
        channel->id = MakeId(index, c.generation);
        Apply3D(index);
        if (!paused)
            Unpause(index);
        return kResultOK;
    }

    Result getDSPClock(unsigned* high, unsigned* low) override
    {
        if (!high || !low)
            return kResultInvalidParam;
        if (!m_Device)
            return kResultNotInitialized;
        uint64_t clock = Clock();
        *high = unsigned(clock >> 32);
        *low = unsigned(clock & 0xFFFFFFFFu);
        return kResultOK;
    }
    Result lockDSP() override
    {
        if (!m_Device)
            return kResultNotInitialized;
        m_Mutex.lock();
        if (m_LockDepth++ == 0)
        {
            m_LockedClock = Clock();
            m_ClockLocked = true;
            alDeferUpdatesSOFT();
        }
        return kResultOK;
    }
    Result unlockDSP() override
    {
        if (m_LockDepth == 0)
            return kResultInvalidParam;
        if (--m_LockDepth == 0)
        {
            m_ClockLocked = false;
            // Sources played in the section start in one mix.
            std::vector<ALuint> starting;
            starting.swap(m_Starting);
            if (!starting.empty())
                alSourcePlayv(ALsizei(starting.size()), starting.data());
            alProcessUpdatesSOFT();
        }
        m_Mutex.unlock();
        return kResultOK;
    }
    Result createDSPByType(int, DSP*) override { return kResultUnsupported; }
    Result createReverb(Reverb*) override { return kResultUnsupported; }
    Result getWaveData(float*, int, int) override { return kResultUnsupported; }
    Result getSpectrum(float*, int, int, int) override { return kResultUnsupported; }

    Result renderFrames(float* out, int frames) override
    {
        if (!m_Device)
            return kResultNotInitialized;
        if (m_Output != kOutputRenderByCall)
            return kResultUnsupported;
        if (!out || frames < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        RenderFrames(out, frames);
        return kResultOK;
    }

    // Sound.
    Result soundRelease(Sound sound) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        int index = IdIndex(sound.id);
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used && m_Channels[i].soundIndex == index)
                EndChannel(int(i));
        s->used = false;
        s->pcm.clear();
        s->pcm.shrink_to_fit();
        s->decoder.reset();
        return kResultOK;
    }
    Result soundGetLength(Sound sound, unsigned* length, int timeUnit) override
    {
        if (!length)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        switch (timeUnit)
        {
        case kTimeUnitMilliseconds: *length = unsigned(s->frames * 1000 / s->frequency); break;
        case kTimeUnitPCM: *length = unsigned(s->frames); break;
        case kTimeUnitPCMBytes: *length = unsigned(s->frames * s->channels * std::max(1, s->bits / 8)); break;
        default: return kResultInvalidParam;
        }
        return kResultOK;
    }
    Result soundGetFormat(Sound sound, int* type, int* format, int* channels, int* bits) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        if (type)
            *type = s->type;
        if (format)
            *format = s->format;
        if (channels)
            *channels = s->channels;
        if (bits)
            *bits = s->bits;
        return kResultOK;
    }
    Result soundGetDefaults(Sound sound, float* frequency, float* volume, float* pan, int* priority) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        if (frequency)
            *frequency = float(s->frequency);
        if (volume)
            *volume = 1.0f;
        if (pan)
            *pan = 0;
        if (priority)
            *priority = kDefaultPriority;
        return kResultOK;
    }
    Result soundSetMode(Sound sound, uint32_t mode) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        s->mode = MergeMode(s->mode, mode);
        return kResultOK;
    }
    Result soundGetMode(Sound sound, uint32_t* mode) override
    {
        if (!mode)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        *mode = s->mode;
        return kResultOK;
    }

    // Channel.
    Result channelStop(Channel channel) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        EndChannel(i);
        return kResultOK;
    }
    Result channelSetPaused(Channel channel, bool paused) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        ChannelSlot& c = m_Channels[size_t(i)];
        if (paused == c.paused)
            return kResultOK;
        if (paused)
        {
            c.paused = true;
            alSourcePause(c.source);
        }
        else
        {
            Apply3D(i);
            Unpause(i);
        }
        return kResultOK;
    }
    Result channelGetPaused(Channel channel, bool* paused) override
    {
        if (!paused)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        *paused = m_Channels[size_t(i)].paused;
        return kResultOK;
    }
    Result channelIsPlaying(Channel channel, bool* playing) override
    {
        if (!playing)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        *playing = false;
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        *playing = true;
        return kResultOK;
    }
    Result channelSetVolume(Channel channel, float volume) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.volume = std::max(0.0f, volume);
            ApplyGain(i);
        });
    }
    Result channelGetVolume(Channel channel, float* volume) override
    {
        if (!volume)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *volume = c.volume; });
    }
    Result channelSetMute(Channel channel, bool mute) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.mute = mute;
            ApplyGain(i);
        });
    }
    Result channelSetFrequency(Channel channel, float frequency) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.frequency = frequency;
            ApplyPitch(i);
        });
    }
    Result channelGetFrequency(Channel channel, float* frequency) override
    {
        if (!frequency)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *frequency = c.frequency; });
    }
    Result channelSetPan(Channel channel, float pan) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.pan = std::max(-1.0f, std::min(1.0f, pan));
            ApplyDirection(i);
        });
    }
    Result channelSetPriority(Channel channel, int priority) override
    {
        if (priority < 0 || priority > 256)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { c.priority = priority; });
    }
    Result channelSetMode(Channel channel, uint32_t mode) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.mode = MergeMode(c.mode, mode);
            Apply3D(i);
        });
    }
    Result channelSetLoopCount(Channel channel, int count) override
    {
        if (count < -1)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { c.loopCount = count; });
    }
    Result channelSetPosition(Channel channel, unsigned position, int timeUnit) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        ChannelSlot& c = m_Channels[size_t(i)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        int64_t frame = timeUnit == kTimeUnitPCM ? int64_t(position)
                      : timeUnit == kTimeUnitMilliseconds ? int64_t(position) * s.frequency / 1000
                      : -1;
        if (frame < 0 || (s.frames > 0 && frame >= s.frames))
            return kResultInvalidParam;
        if (s.stream)
        {
            // Streams restart from the beginning and skip forward.
            s.decoder->Rewind();
            std::vector<float> skip(size_t(kBlockFrames) * size_t(s.channels));
            for (int64_t left = frame; left > 0;)
            {
                long got = s.decoder->Read(skip.data(), long(std::min<int64_t>(left, kBlockFrames)));
                if (got <= 0)
                    break;
                left -= got;
            }
        }
        bool wasPlaying = !c.paused;
        alSourceStop(c.source);
        UnqueueAll(c);
        c.position = frame;
        c.playedBase = frame;
        c.dataEnded = false;
        c.started = false;
        if (wasPlaying)
        {
            c.paused = true;
            Unpause(i);
        }
        return kResultOK;
    }
    Result channelGetPosition(Channel channel, unsigned* position, int timeUnit) override
    {
        if (!position)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        ChannelSlot& c = m_Channels[size_t(i)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        int64_t frame = PlayedFrame(c, s);
        switch (timeUnit)
        {
        case kTimeUnitPCM: *position = unsigned(frame); break;
        case kTimeUnitMilliseconds: *position = unsigned(frame * 1000 / s.frequency); break;
        case kTimeUnitPCMBytes: *position = unsigned(frame * s.channels * std::max(1, s.bits / 8)); break;
        default: return kResultInvalidParam;
        }
        return kResultOK;
    }
    Result channelSetChannelGroup(Channel channel, ChannelGroup group) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.group = g;
            ApplyGain(i);
        });
    }
    Result channelSetUserData(Channel channel, void* userData) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int) { c.userData = userData; });
    }
    Result channelGetUserData(Channel channel, void** userData) override
    {
        if (!userData)
            return kResultInvalidParam;
        *userData = nullptr;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *userData = c.userData; });
    }
    Result channelGetCurrentSound(Channel channel, Sound* sound) override
    {
        if (!sound)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) {
            sound->id = MakeId(c.soundIndex, m_Sounds[size_t(c.soundIndex)]->generation);
        });
    }
    Result channelSet3DAttributes(Channel channel, const Vector* position, const Vector* velocity) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            if (position)
                c.position3D = V(*position);
            if (velocity)
                c.velocity3D = V(*velocity);
            Apply3D(i);
        });
    }
    Result channelSet3DMinMaxDistance(Channel channel, float minDistance, float maxDistance) override
    {
        if (minDistance < 0 || maxDistance < minDistance)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.minDistance = minDistance;
            c.maxDistance = maxDistance;
            Apply3D(i);
        });
    }
    Result channelSet3DPanLevel(Channel channel, float level) override
    {
        if (level < 0 || level > 1)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.panLevel = level;
            Apply3D(i);
        });
    }
    Result channelSet3DSpread(Channel channel, float angle) override
    {
        if (angle < 0 || angle > 360)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.spread = angle;
            ApplyDirection(i);
        });
    }
    Result channelSet3DDopplerLevel(Channel channel, float level) override
    {
        if (level < 0 || level > 5)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.dopplerLevel = level;
            ApplyPitch(i);
        });
    }
    Result channelSetDelay(Channel channel, int delayType, unsigned high, unsigned low) override
    {
        if (delayType != kDelayTypeDSPClockStart)
            return delayType == kDelayTypeEndMilliseconds || delayType == kDelayTypeDSPClockEnd ? kResultUnsupported
                                                                                                : kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) {
            c.startClock = (uint64_t(high) << 32) | low;
            c.hasStartClock = true;
        });
    }

    // Channel group.
    Result groupRelease(ChannelGroup group) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        if (g == 0)
        {
            // The master group lives as long as the system.
            return kResultOK;
        }
        for (GroupSlot& child : m_Groups)
            if (child.used && child.parent == g)
                child.parent = 0;
        GroupSlot& slot = m_Groups[size_t(g)];
        slot.used = false;
        slot.generation = uint16_t(slot.generation + 1 ? slot.generation + 1 : 1);
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used && m_Channels[i].group == g)
            {
                m_Channels[i].group = 0;
                ApplyGain(int(i));
            }
        ApplyAllGains();
        return kResultOK;
    }
    Result groupAddGroup(ChannelGroup parent, ChannelGroup child) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int p = FindGroup(parent);
        int c = FindGroup(child);
        if (p < 0 || c < 0)
            return kResultInvalidHandle;
        if (c == 0)
            return kResultInvalidParam;
        for (int a = p; a >= 0; a = m_Groups[size_t(a)].parent)
            if (a == c)
                return kResultInvalidParam; // would make a cycle
        m_Groups[size_t(c)].parent = p;
        ApplyAllGains();
        return kResultOK;
    }
    Result groupSetVolume(ChannelGroup group, float volume) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        m_Groups[size_t(g)].volume = std::max(0.0f, volume);
        ApplyAllGains();
        return kResultOK;
    }
    Result groupGetVolume(ChannelGroup group, float* volume) override
    {
        if (!volume)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        *volume = m_Groups[size_t(g)].volume;
        return kResultOK;
    }

private:
    template <class F> Result WithChannel(Channel channel, F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        f(m_Channels[size_t(i)], i);
        return kResultOK;
    }

    static uint32_t MergeMode(uint32_t current, uint32_t change)
    {
        if (change & (kModeLoopOff | kModeLoopNormal))
            current = (current & ~uint32_t(kModeLoopOff | kModeLoopNormal)) | (change & (kModeLoopOff | kModeLoopNormal));
        if (change & (kMode2D | kMode3D))
            current = (current & ~uint32_t(kMode2D | kMode3D)) | (change & (kMode2D | kMode3D));
        return current;
    }

    SoundSlot* FindSound(Sound sound)
    {
        int i = IdIndex(sound.id);
        if (sound.id == 0 || i < 0 || i >= int(m_Sounds.size()) || !m_Sounds[size_t(i)])
            return nullptr;
        SoundSlot* s = m_Sounds[size_t(i)].get();
        return s->used && s->generation == IdGeneration(sound.id) ? s : nullptr;
    }
    int FindChannel(Channel channel) const
    {
        int i = IdIndex(channel.id);
        if (channel.id == 0 || i < 0 || i >= int(m_Channels.size()))
            return -1;
        const ChannelSlot& c = m_Channels[size_t(i)];
        return c.used && c.generation == IdGeneration(channel.id) ? i : -1;
    }
    int FindGroup(ChannelGroup group) const
    {
        int i = IdIndex(group.id);
        if (group.id == 0 || i < 0 || i >= int(m_Groups.size()))
            return -1;
        const GroupSlot& g = m_Groups[size_t(i)];
        return g.used && g.generation == IdGeneration(group.id) ? i : -1;
    }

    int ChooseFreeChannel(int priority) const
    {
        int victim = -1;
        for (size_t i = 0; i < m_Channels.size(); ++i)
        {
            if (!m_Channels[i].used)
                return int(i);
            if (m_Channels[i].priority >= priority &&
                (victim < 0 || m_Channels[i].priority > m_Channels[size_t(victim)].priority))
                victim = int(i);
        }
        return victim;
    }

    void UnqueueAll(ChannelSlot& c)
    {
        alSourcei(c.source, AL_BUFFER, 0);
        c.freeBuffers.assign(c.buffers, c.buffers + kQueuedBlocks);
        c.queued = 0;
        c.blockStarts.clear();
        alGetError();
    }

    void EndChannel(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        alSourceStop(c.source);
        UnqueueAll(c);
        if (c.soundIndex >= 0 && c.soundIndex < int(m_Sounds.size()) && m_Sounds[size_t(c.soundIndex)])
        {
            SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
            if (s.playingChannel == MakeId(index, c.generation))
                s.playingChannel = 0;
        }
        for (size_t i = 0; i < m_Starting.size(); ++i)
            if (m_Starting[i] == c.source)
            {
                m_Starting.erase(m_Starting.begin() + long(i));
                break;
            }
        c.used = false;
        c.soundIndex = -1;
        c.userData = nullptr;
        c.generation = uint16_t(c.generation + 1);
        if (c.generation == 0)
            c.generation = 1;
    }

    void Unpause(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        c.paused = false;
        if (!c.started)
        {
            // A scheduled start: silence up to the start clock first.
            uint64_t now = m_ClockLocked ? m_LockedClock : Clock();
            if (c.hasStartClock && c.startClock > now)
            {
                SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
                c.silenceFrames = int64_t((c.startClock - now) * uint64_t(s.frequency) / uint64_t(m_Rate));
            }
            c.hasStartClock = false;
            Feed(index);
            c.started = true;
        }
        if (m_LockDepth > 0)
            m_Starting.push_back(c.source);
        else
            alSourcePlay(c.source);
    }

    // Queues blocks up to the queue length; ends the channel when its sound
    // has played out.
    void Feed(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        ALint processed = 0;
        alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(c.source, 1, &buffer);
            c.freeBuffers.push_back(buffer);
            --c.queued;
            if (!c.blockStarts.empty())
            {
                c.blockStarts.erase(c.blockStarts.begin());
            }
        }
        m_Block.resize(size_t(kBlockFrames) * 2);
        while (!c.freeBuffers.empty() && !c.dataEnded)
        {
            long frames = 0;
            int64_t blockStart = -1;
            if (c.silenceFrames > 0)
            {
                frames = long(std::min<int64_t>(c.silenceFrames, kBlockFrames));
                std::fill(m_Block.begin(), m_Block.begin() + frames * s.channels, 0.0f);
                c.silenceFrames -= frames;
            }
            else
            {
                blockStart = c.position;
                frames = ReadSound(c, s, m_Block.data(), kBlockFrames);
                if (frames <= 0)
                {
                    c.dataEnded = true;
                    break;
                }
            }
            ALuint buffer = c.freeBuffers.back();
            c.freeBuffers.pop_back();
            alBufferData(buffer, s.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, m_Block.data(),
                         ALsizei(size_t(frames) * size_t(s.channels) * sizeof(float)), s.frequency);
            alSourceQueueBuffers(c.source, 1, &buffer);
            c.blockStarts.push_back(blockStart);
            ++c.queued;
        }
        alGetError();
        if (!c.started || c.paused)
            return;
        ALint state = AL_STOPPED;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED)
        {
            if (c.queued > 0)
                alSourcePlay(c.source); // ran dry: carry on with what is queued
            else if (c.dataEnded)
                EndChannel(index);
        }
    }

    // Frames of the sound from the channel's position, looping as its mode says.
    long ReadSound(ChannelSlot& c, SoundSlot& s, float* out, long frames)
    {
        bool loop = (c.mode & kModeLoopNormal) != 0 && c.loopCount != 0;
        long done = 0;
        int rewinds = 0;
        while (done < frames)
        {
            long got = 0;
            if (s.stream)
                got = s.decoder->Read(out + done * s.channels, frames - done);
            else
            {
                got = long(std::min<int64_t>(frames - done, s.frames - c.position));
                if (got > 0)
                    memcpy(out + done * s.channels, s.pcm.data() + c.position * s.channels,
                           size_t(got) * size_t(s.channels) * sizeof(float));
            }
            if (got > 0)
            {
                done += got;
                c.position += got;
                rewinds = 0;
                continue;
            }
            if (!loop || ++rewinds > 1)
                break;
            if (c.loopCount > 0)
                --c.loopCount;
            loop = c.loopCount != 0;
            c.position = 0;
            if (s.stream && !s.decoder->Rewind())
                break;
        }
        return done;
    }

    int64_t PlayedFrame(ChannelSlot& c, SoundSlot& s)
    {
        ALint offset = 0;
        alGetSourcei(c.source, AL_SAMPLE_OFFSET, &offset);
        int64_t frame = c.position;
        if (!c.blockStarts.empty())
        {
            int64_t start = c.blockStarts.front();
            frame = start < 0 ? (c.blockStarts.size() > 1 && c.blockStarts[1] >= 0 ? c.blockStarts[1] : c.position)
                              : start + offset;
        }
        if (s.frames > 0)
            frame %= s.frames;
        return frame;
    }

    float ChainVolume(int group) const
    {
        float v = 1.0f;
        for (int g = group; g >= 0; g = m_Groups[size_t(g)].parent)
            v *= m_Groups[size_t(g)].volume;
        return v;
    }
    void ApplyGain(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        float gain = c.mute ? 0.0f : c.volume * ChainVolume(c.group);
        if (c.mode & kMode3D)
            gain *= std::max(0.0f, std::min(1.0f, c.rolloff));
        alSourcef(c.source, AL_GAIN, gain);
    }
    void ApplyAllGains()
    {
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                ApplyGain(int(i));
    }

    // The direction in the listener's frame (+x right, +y up, +z forward).
    Vec3 ListenerLocal(Vec3 world) const
    {
        Vec3 forward = m_ListenerForward;
        Vec3 up = m_ListenerUp;
        Vec3 right = Cross(up, forward);
        return {Dot(world, right), Dot(world, up), Dot(world, forward)};
    }
    void ApplyDirection(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        const float halfPi = 1.57079633f;
        Vec3 direction2D = {std::sin(c.pan * halfPi), 0.0f, std::cos(c.pan * halfPi)};
        Vec3 direction = direction2D;
        if (c.mode & kMode3D)
        {
            Vec3 local = ListenerLocal(c.position3D - m_ListenerPosition);
            float length = Length(local);
            Vec3 direction3D = length > 1e-6f ? local * (1.0f / length) : Vec3{0, 0, 1};
            direction = direction3D * c.panLevel + direction2D * (1.0f - c.panLevel);
            float blended = Length(direction);
            direction = blended > 1e-6f ? direction * (1.0f / blended) : Vec3{0, 0, 1};
        }
        // OpenAL looks down -z.
        alSource3f(c.source, AL_POSITION, direction.x, direction.y, -direction.z);
        alSourcef(c.source, AL_SOURCE_RADIUS, (c.mode & kMode3D) ? c.spread / 360.0f : 0.0f);
    }
    void ApplyPitch(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        float pitch = std::fabs(c.frequency) / float(s.frequency);
        if (c.mode & kMode3D)
        {
            // From the source to the listener: speeds toward the listener
            // are positive for the source, negative for the listener.
            Vec3 line = m_ListenerPosition - c.position3D;
            float length = Length(line);
            float scale = m_DopplerScale * c.dopplerLevel;
            if (length > 1e-6f && scale > 0)
            {
                Vec3 unit = line * (1.0f / length);
                float listenerSpeed = Dot(m_ListenerVelocity, unit) * scale;
                float sourceSpeed = Dot(c.velocity3D, unit) * scale;
                float limit = kSpeedOfSound * 0.99f;
                listenerSpeed = std::max(-limit, std::min(limit, listenerSpeed));
                sourceSpeed = std::max(-limit, std::min(limit, sourceSpeed));
                pitch *= (kSpeedOfSound - listenerSpeed) / (kSpeedOfSound - sourceSpeed);
            }
        }
        alSourcef(c.source, AL_PITCH, std::max(0.0001f, pitch));
    }
    void Apply3D(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        if ((c.mode & kMode3D) && m_RolloffCallback)
        {
            float distance = Length(c.position3D - m_ListenerPosition) / m_DistanceFactor;
            c.rolloff = m_RolloffCallback(Channel{MakeId(index, c.generation)}, distance);
            // The callback may have stopped the channel.
            if (!c.used)
                return;
        }
        else if (c.mode & kMode3D)
            c.rolloff = 1.0f;
        ApplyGain(index);
        ApplyDirection(index);
        ApplyPitch(index);
    }

    ALCint LoopbackChannels() const
    {
        switch (m_SpeakerMode)
        {
        case kSpeakerModeMono: return ALC_MONO_SOFT;
        case kSpeakerModeQuad: return ALC_QUAD_SOFT;
        case kSpeakerMode5Point1: return ALC_5POINT1_SOFT;
        case kSpeakerMode7Point1: return ALC_7POINT1_SOFT;
        default: return ALC_STEREO_SOFT;
        }
    }

    int64_t DeviceClockFrames()
    {
        if (m_Output != kOutputAutoDetect || !alcIsExtensionPresent(m_Device, "ALC_SOFT_device_clock"))
            return 0;
        ALCint64SOFT ns = 0;
        alcGetInteger64vSOFT(m_Device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
        return int64_t(double(ns) * m_Rate / 1e9);
    }
    uint64_t Clock()
    {
        if (m_Output == kOutputAutoDetect)
            return uint64_t(DeviceClockFrames() - m_ClockBase);
        return m_Clock.load();
    }

    void FeedAll()
    {
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used && m_Channels[i].started)
                Feed(int(i));
    }

    void RenderFrames(float* out, int frames)
    {
        const int chunk = 256;
        while (frames > 0)
        {
            int n = std::min(frames, chunk);
            FeedAll();
            alcRenderSamplesSOFT(m_Device, out, n);
            m_Clock += uint64_t(n);
            out += size_t(n) * size_t(m_OutputChannels);
            frames -= n;
        }
        FeedAll();
    }

    void FeedLoop()
    {
        while (m_Running)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_Mutex);
                FeedAll();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The no-sound output: mixed in real time and thrown away.
    void DiscardLoop()
    {
        std::vector<float> scratch(size_t(kBlockFrames) * size_t(m_OutputChannels));
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds(int64_t(kBlockFrames) * 1000000 / m_Rate);
        while (m_Running)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_Mutex);
                RenderFrames(scratch.data(), kBlockFrames);
            }
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    void CloseDevice()
    {
        if (m_Context)
        {
            alcMakeContextCurrent(m_Context);
            for (ChannelSlot& c : m_Channels)
            {
                alSourceStop(c.source);
                alSourcei(c.source, AL_BUFFER, 0);
                alDeleteSources(1, &c.source);
                alDeleteBuffers(kQueuedBlocks, c.buffers);
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_Context);
            m_Context = nullptr;
        }
        m_Channels.clear();
        if (m_Device)
            alcCloseDevice(m_Device);
        m_Device = nullptr;
    }

    void Shutdown()
    {
        m_Running = false;
        if (m_Worker.joinable())
            m_Worker.join();
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                EndChannel(int(i));
        CloseDevice();
        m_Groups.clear();
        m_Starting.clear();
        m_ReportedDisconnect = false;
    }

    std::recursive_mutex m_Mutex;
    int m_LockDepth = 0;
    bool m_ClockLocked = false;
    uint64_t m_LockedClock = 0;
    std::vector<ALuint> m_Starting;

    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    int m_Output = kOutputAutoDetect;
    int m_SpeakerMode = kSpeakerModeStereo;
    int m_OutputChannels = 2;
    unsigned m_DSPBufferLength = 0;
    unsigned m_StreamBufferSize = 16384;
    int m_Rate = kDefaultRate;
    std::atomic<uint64_t> m_Clock{0};
    int64_t m_ClockBase = 0;
    std::atomic<bool> m_Running{false};
    std::thread m_Worker;
    bool m_ReportedDisconnect = false;

    SystemCallback m_SystemCallback = nullptr;
    RolloffCallback m_RolloffCallback = nullptr;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    Vec3 m_ListenerPosition, m_ListenerVelocity;
    Vec3 m_ListenerForward{0, 0, 1};
    Vec3 m_ListenerUp{0, 1, 0};

    std::vector<std::unique_ptr<SoundSlot>> m_Sounds;
    std::vector<ChannelSlot> m_Channels;
    std::vector<GroupSlot> m_Groups;
    std::vector<float> m_Block;
};
} // namespace

Result OpenALAudioKit::createSystem(System** system)
{
    if (!system)
        return kResultInvalidParam;
    *system = new OpenALSystem;
    return kResultOK;
}
