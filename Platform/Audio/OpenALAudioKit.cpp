/*
 * Implements the kit's System interface on OpenAL Soft. A sound is decoded whole or kept as a
 * stream; playSound ties it to a channel that owns one OpenAL source, and Unpause, Feed,
 * QueueFromSound, ReadSound and QueueBlock carry its frames in blocks through the group chain's
 * units into that source's queue. Gain, direction and pitch are worked out here and set on the
 * source. The mix goes to a device fed by a thread, to the caller's render calls, or to a thread
 * that throws it away. init must come before playing, and one recursive mutex guards the shared
 * tables.
 */
#include "Platform/Audio/OpenALAudioKit.h"

// Has to stand before the OpenAL headers: without it they declare just the function pointer types
// of the extensions, and direct calls such as alGenEffects do not compile.
#define AL_ALEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <alsa/asoundlib.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioDSP.h"
#include "Platform/Audio/AudioDecoder.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace AudioKit;

namespace
{
const int kMaxSources = 100;
// About 23 ms at 44100 Hz. It is the unit of reading, of processing and of the queue, and so also
// the grain at which Requeue can go back.
const int kBlockFrames = 1024;
// The outputs mixed by call feed before every chunk they mix and need no
// depth.
const int kQueuedBlocks = 4;
// Channels on a device queue about half a second: the feeder thread and the
// device's mixer run apart, and a mixer that was kept off the CPU catches up
// in one go (OpenAL Soft's wave writer does, so do late device periods). Four
// blocks (93 ms) ran dry on a loaded machine, and the sound came out with
// gaps of silence. What the channel's units make of the queued blocks is
// made again when a unit, the path or the rate changes (Requeue), so the
// depth delays no change.
const int kDeviceQueuedBlocks = 24;
// OpenAL Soft 1.19 cross-fades a reverb slot's delay lines over the first
// 128 frames it mixes after the slot's effect is set, and when one mix goes
// on past the fade's end it takes the fade in steps of 4 frames. A mix that
// stops inside the fade at a frame no multiple of 4 leaves the fade out of
// step, and the next mix longer than the rest of the fade then writes far
// past the library's buffers: the heap is corrupted and a later mix, or
// anything else, crashes. A device's own mixer mixes whole updates and never
// stops there; a render call may stop anywhere (a sound file's frame ends
// where the clock says, 3 frames in), so the outputs mixed by call mix one
// frame at a time while any slot's fade is out of step.
const int kReverbFadeFrames = 128;
const int kReverbFadeStep = 4;
// Each channel has buffers for two queues: the blocks made again go in
// behind the old ones before the source leaves those.
const int kMaxBuffers = 2 * kDeviceQueuedBlocks;
// 24 blocks of 1024 frames are 24576, exactly what kRewindFrames allows, so a deeper queue needs a
// longer rewind in the units first.
static_assert(kDeviceQueuedBlocks * kBlockFrames <= AudioDSPUnit::kRewindFrames,
              "the units' states must go back as far as a queue reaches");
const int kDefaultRate = 44100;
const float kSpeedOfSound = 340.0f;
const int kDefaultPriority = 128;
// Frames of wave data a caller may ask for.
const int kHistoryFrames = 16384;
// Frames of processed samples each channel keeps for its wave data: what is
// queued lies ahead of the play position, and the wave data ends there.
const int kChannelHistoryFrames = kHistoryFrames + kDeviceQueuedBlocks * kBlockFrames;
// Send 0 carries 3D channels to the zones' reverb, sends 1-3 the reverb
// filters on a channel's path.
const int kSends = 4;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Looking for a device on a machine without sound hardware makes ALSA and
// OpenAL Soft print their own errors (no card, no default device); the kit
// says it in one line of the engine's log instead. OpenAL Soft reads its log
// level when first called, so this runs before any OpenAL call; a level the
// user set stands.
void QuietAudioLibraries()
{
    // Each createSystem comes through here; the flag makes the two process-wide settings once.
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(&IgnoreAlsaError);
        setenv("ALSOFT_LOGLEVEL", "0", 0);
    });
}

// Handles: low 16 bits the slot index + 1, high 16 bits the slot's generation.
uint32_t MakeId(int index, uint16_t generation)
{
    // Slot 0 in generation 1 becomes 0x00010001. The + 1 keeps the value 0 free for a handle that
    // names nothing.
    return (uint32_t(generation) << 16) | uint32_t(index + 1);
}
// Low bits of zero give -1, which the lookups refuse before they touch a table.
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

// Holds its audio either in pcm or in the decoder, depending on stream. The slot is owned through
// a pointer in m_Sounds; a released one stays there, unused, so that createSound can count its
// generation on.
struct SoundSlot
{
    uint16_t generation = 1;
    bool used = false;
    uint32_t mode = 0;
    bool stream = false;
    int type = 0, format = 0, bits = 0, channels = 0, frequency = 0;
    // Zero for a stream of unknown length. Code that wraps or checks a position tests for this
    // first, since a modulo by it would be a division by zero.
    int64_t frames = 0;
    std::vector<float> pcm;                 // a sample's frames
    std::unique_ptr<AudioDecoder> decoder;  // a stream's decoder
    // The whole channel handle and not the index, so that a channel given to another sound since
    // no longer matches.
    uint32_t playingChannel = 0;            // a stream plays on one channel at a time
};

// The parent is an index into m_Groups, and -1 ends each walk up the tree. Slot 0 is the master
// group; a new group stays a root beside it, untouched by the master's volume, until groupAddGroup
// links it.
struct GroupSlot
{
    uint16_t generation = 1;
    bool used = false;
    int parent = -1;
    float volume = 1.0f;
};

// A block in a channel's OpenAL queue, with what it takes to make it again.
struct QueuedBlock
{
    int64_t start = -1; // the sound's frame it begins with (-1: silence before the sound)
    int loopCount = -1; // the channel's loop count before it was read
    long frames = 0;
    // Kept as read from the sound because Requeue runs the units over these frames again; starting
    // from processed ones would apply the effect twice.
    std::vector<float> raw; // its frames before the units
    // The units' states before it, by unit handle.
    std::vector<std::pair<uint32_t, AudioDSPUnit::Checkpoint>> states;
    // Tells Requeue that the queue still carries an effect after the last unit has left the path,
    // so the blocks are made again plain.
    bool shaped = false; // a unit changed it
};

// The source and its buffers live from init to CloseDevice; the play settings are reset by
// playSound. Between calls, blocks mirrors OpenAL's queue one for one in the same order, and
// queuedFrames is the sum of their frames. The position arithmetic in AddChannelWave, PlayedFrame
// and Requeue rests on both.
struct ChannelSlot
{
    uint16_t generation = 1;
    bool used = false;
    ALuint source = 0;
    ALuint buffers[kMaxBuffers] = {};
    // The buffers that are not in the source's queue. QueueBlock takes from the back, and
    // UnqueuePlayed and UnqueueAll give them back.
    std::vector<ALuint> freeBuffers;
    std::deque<QueuedBlock> blocks; // in OpenAL's queue, oldest first
    int soundIndex = -1;
    uint32_t mode = 0;
    bool paused = true;
    // Unpause sets this after the first Feed. Inside a mixer lock it is true while the source
    // still waits in m_Starting, which is why Requeue asks OpenAL for the source's state as well.
    bool started = false;   // the source has been played once
    bool dataEnded = false; // everything of the sound is queued
    float volume = 1.0f;
    bool mute = false;
    float frequency = 0;
    float pan = 0;
    int priority = kDefaultPriority;
    // -1 loops without end, 0 plays on to the end, and a positive count is the number of returns
    // to the start: 2 plays the sound three times. It has no effect unless the mode holds
    // kModeLoopNormal.
    int loopCount = -1;
    int64_t position = 0; // next frame of the sound to queue
    int64_t playedBase = 0;
    int group = -1;
    void* userData = nullptr;
    Vec3 position3D, velocity3D;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f, spread = 0.0f, dopplerLevel = 1.0f;
    // The last answer of the rolloff callback, or 1 for a 3D channel when there is none. It is
    // kept so that ApplyGain can run without asking the callback again.
    float rolloff = 1.0f;
    // In output frames on the system's clock. The first Unpause turns it into silence and drops
    // hasStartClock, so it counts for one start.
    uint64_t startClock = 0;
    bool hasStartClock = false;
    int64_t silenceFrames = 0; // silence still to queue before the sound
    int64_t queuedFrames = 0; // of the blocks

    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    Vec3 coneOrientation{0, 0, 1};
    // Each linear unit's memory of this channel, by unit handle.
    std::vector<std::pair<uint32_t, AudioDSPUnit::State>> dspStates;
    // The processed samples queued so far (interleaved in the sound's channels).
    std::vector<float> history;
    // A running count and not an index; modulo kChannelHistoryFrames it gives the place in the
    // ring. Requeue takes it back by the queued frames so that blocks made again overwrite their
    // first version.
    int64_t historyWritten = 0;
    ALuint directFilter = 0;
};

// A unit sits in one group at most, and what it remembers of the samples lives in each channel's
// dspStates. A reverb unit touches no samples: it works through its effect slot, which
// ApplyRouting connects to the channels.
struct DSPSlot
{
    uint16_t generation = 1;
    bool used = false;
    int type = 0;
    float parameters[AudioDSPUnit::kParameterCount] = {};
    bool bypass = false;
    int group = -1;      // the group whose chain holds it
    uint64_t order = 0;  // when it was added there
    ALuint slot = 0, effect = 0; // a reverb's effect slot
};

// A zone has no OpenAL object of its own. UpdateZoneReverb reads these records during update(), so
// a change to one is heard from the next update on.
struct ReverbSlot
{
    uint16_t generation = 1;
    bool used = false;
    bool active = true;
    ReverbProperties properties;
    Vec3 position;
    float minDistance = 1, maxDistance = 10000;
};

// 2000 millibels are a factor of ten: 0 gives 1, -600 about 0.5 and -10000 gives 0.00001.
float FromMillibels(float mB)
{
    return std::pow(10.0f, mB / 2000.0f);
}

float Clamp(float v, float low, float high)
{
    return std::max(low, std::min(high, v));
}

// The record on an EAX reverb effect: millibels as gains, percentages as
// fractions, everything within the effect's ranges.
void SetEAXReverb(ALuint effect, const ReverbProperties& p)
{
    // OpenAL refuses a value outside a parameter's range and leaves the previous one in force, so
    // each scalar is clamped on the way in and a wild setting lands at the nearest limit.
    alEffectf(effect, AL_EAXREVERB_DENSITY, Clamp(p.density / 100.0f, 0, 1));
    alEffectf(effect, AL_EAXREVERB_DIFFUSION, Clamp(p.diffusion / 100.0f, 0, 1));
    alEffectf(effect, AL_EAXREVERB_GAIN, Clamp(FromMillibels(float(p.room)), 0, 1));
    alEffectf(effect, AL_EAXREVERB_GAINHF, Clamp(FromMillibels(float(p.roomHF)), 0, 1));
    alEffectf(effect, AL_EAXREVERB_GAINLF, Clamp(FromMillibels(float(p.roomLF)), 0, 1));
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, Clamp(p.decayTime, 0.1f, 20));
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, Clamp(p.decayHFRatio, 0.1f, 2));
    alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, Clamp(p.decayLFRatio, 0.1f, 2));
    // The two gains for reflections and late reverb may amplify, unlike the room gains: 1000 mB is
    // 3.162 and is cut to 3.16, and 2000 mB gives the other limit of 10.
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, Clamp(FromMillibels(float(p.reflections)), 0, 3.16f));
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, Clamp(p.reflectionsDelay, 0, 0.3f));
    float reflectionsPan[3] = {p.reflectionsPan[0], p.reflectionsPan[1], p.reflectionsPan[2]};
    alEffectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, reflectionsPan);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, Clamp(FromMillibels(float(p.reverb)), 0, 10));
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, Clamp(p.reverbDelay, 0, 0.1f));
    float reverbPan[3] = {p.reverbPan[0], p.reverbPan[1], p.reverbPan[2]};
    alEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, reverbPan);
    alEffectf(effect, AL_EAXREVERB_ECHO_TIME, Clamp(p.echoTime, 0.075f, 0.25f));
    alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, Clamp(p.echoDepth, 0, 1));
    alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, Clamp(p.modulationTime, 0.04f, 4));
    alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, Clamp(p.modulationDepth, 0, 1));
    alEffectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, Clamp(FromMillibels(p.airAbsorptionHF), 0.892f, 1));
    alEffectf(effect, AL_EAXREVERB_HFREFERENCE, Clamp(p.hfReference, 1000, 20000));
    alEffectf(effect, AL_EAXREVERB_LFREFERENCE, Clamp(p.lfReference, 20, 1000));
    alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, Clamp(p.roomRolloffFactor, 0, 10));
}

// A reverb filter's parameters as a record.
ReverbProperties ReverbFromParameters(const float* p)
{
    // Starts from the record's defaults, which stay in force for the fields no parameter covers.
    // p[0], the dry level, is left out because it belongs to the direct path, where ApplyRouting
    // applies it.
    ReverbProperties r;
    r.room = int(p[1]);
    r.roomHF = int(p[2]);
    r.roomRolloffFactor = p[3];
    r.decayTime = p[4];
    r.decayHFRatio = p[5];
    r.reflections = int(p[6]);
    r.reflectionsDelay = p[7];
    r.reverb = int(p[8]);
    r.reverbDelay = p[9];
    r.diffusion = p[10];
    r.density = p[11];
    r.hfReference = p[12];
    r.roomLF = int(p[13]);
    r.lfReference = p[14];
    return r;
}

class OpenALSystem;

// Every system alive, for StopOutputThreads. Never destroyed: the process's
// end may stop them after main's statics are gone.
std::mutex& LiveSystemsMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::vector<OpenALSystem*>& LiveSystems()
{
    static std::vector<OpenALSystem*>* systems = new std::vector<OpenALSystem*>();
    return *systems;
}

// The private helpers that work on slots, such as Feed and Requeue, expect the caller to hold
// m_Mutex. It is recursive because lockDSP keeps it held across later calls of the same thread and
// because the rolloff callback runs under it. m_Channels gets its size in init and does not grow
// afterwards, so a ChannelSlot reference stays good for a whole call.
class OpenALSystem : public System
{
public:
    explicit OpenALSystem(int autoDetectOutput) : m_AutoDetectOutput(autoDetectOutput), m_Output(autoDetectOutput)
    {
        std::lock_guard<std::mutex> lock(LiveSystemsMutex());
        LiveSystems().push_back(this);
    }
    // Leaves the registry first, so that StopOutputThreads cannot reach an object being torn down,
    // and lets go of the registry's lock before Shutdown waits for the worker.
    ~OpenALSystem() override
    {
        {
            std::lock_guard<std::mutex> lock(LiveSystemsMutex());
            std::vector<OpenALSystem*>& systems = LiveSystems();
            systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
        }
        Shutdown();
    }

    // From any thread. A thread that holds the lock for good (stuck inside
    // the kit) is waited for a second at most.
    void StopOutputThread()
    {
        // With the flag cleared, getting the lock once proves that the pass in progress has ended;
        // the next pass reads the flag and returns. The thread is not joined here, that is left to
        // Shutdown.
        m_Running = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!m_Mutex.try_lock())
        {
            if (std::chrono::steady_clock::now() >= until)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_Mutex.unlock();
    }

    Result release() override
    {
        // The object is gone after this line, so nothing of it may be touched and the pointer is
        // dead for the caller.
        delete this;
        return kResultOK;
    }

    // Refused while a device is open, because init chose the device, the sample type and the
    // thread for the old output. Asking for autodetection brings back the output given at
    // construction, which need not be a device.
    Result setOutput(int output) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (output != kOutputAutoDetect && output != kOutputNoSound && !IsRenderByCall(output))
            return kResultUnsupported;
        m_Output = output == kOutputAutoDetect ? m_AutoDetectOutput : output;
        return kResultOK;
    }

    Result getOutput(int* output) override
    {
        if (!output)
            return kResultInvalidParam;
        *output = m_Output;
        return kResultOK;
    }

    Result getNumDrivers(int* count) override
    {
        if (!count)
            return kResultInvalidParam;
        *count = 0;
        // A render-by-call output that is also the autodetected one is presented as a single
        // driver. One chosen through setOutput against another default falls to the next test and
        // reports none, as the no-sound output does.
        if (IsRenderByCall(m_Output) && m_Output == m_AutoDetectOutput)
        {
            *count = 1;
            return kResultOK;
        }
        if (m_Output != kOutputAutoDetect)
            return kResultOK;
        const ALCchar* list = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")
                                  ? alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER)
                                  : alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        // The list is a run of zero-terminated names closed by an empty one, so "A", "B" and an
        // empty name count as two. A null list counts as none.
        for (const ALCchar* p = list; p && *p; p += strlen(p) + 1)
            ++*count;
        // Remembered so that init, after the caller has turned to the no-sound output, can still
        // say why the game is silent.
        if (*count == 0)
            m_NoDeviceFound = true;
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
    // Stored for the next init, where LoopbackChannels reads it. An OpenAL output device is opened
    // without it, and the 16-bit output stays stereo.
    Result setSpeakerMode(int speakerMode) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (speakerMode < kSpeakerModeRaw || speakerMode > kSpeakerModePrologic)
            return kResultInvalidParam;
        m_SpeakerMode = speakerMode;
        return kResultOK;
    }
    // The length becomes the device's refresh rate in init; the number of buffers is checked but
    // not kept.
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

    // Builds in a fixed order: device and context, sources with their buffers, effects, groups,
    // and the worker thread last. Failures on the way close the device again, so a later init
    // starts from nothing. Fewer channels than asked for are accepted as long as there is one.
    Result init(int maxChannels, unsigned, const void*) override
    {
        if (m_Device)
            return kResultAlreadyInitialized;
        if (maxChannels <= 0)
            return kResultInvalidParam;
        if (m_Output == kOutputAutoDetect)
        {
            // Pairs of name and value, closed by the 0 pushed below. The four auxiliary sends are
            // those that kSends counts on in ApplyRouting.
            std::vector<ALCint> attributes = {ALC_MAX_AUXILIARY_SENDS, 4, ALC_HRTF_SOFT, ALC_FALSE,
                                              ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
            if (m_DSPBufferLength)
            {
                attributes.push_back(ALC_REFRESH);
                // A buffer of 1024 frames asks for 44100 / 1024 = 43 updates a second. The lower
                // bound of 1 covers a buffer longer than a second, for which the division gives 0.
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
            {
                // A missing device is no error: the output turns into the no-sound one and goes on
                // to the loopback device below, so positions and clock advance as usual. m_Output
                // keeps that value after close() until setOutput changes it.
                m_NoDeviceFound = true;
                m_Output = kOutputNoSound;
            }
        }
        // Silence that the caller chose without a device having been missed prints nothing, and
        // the flag keeps the line to one per system.
        if (m_Output == kOutputNoSound && m_NoDeviceFound && !m_ReportedNoDevice)
        {
            m_ReportedNoDevice = true;
            // A plain console line: a machine without sound is no fault of
            // the game, and a log report would add its file and line.
            ConsolePrintf("Sound: no output device; the game runs silent.\n");
        }
        // The no-sound output and the ones mixed by call share a loopback device, which mixes when
        // alcRenderSamplesSOFT asks for frames and not by itself.
        if (!m_Device)
        {
            // The 16-bit output is what a sound file holds: stereo whatever
            // the speaker mode, as a stereo device would be.
            const bool pcm16 = m_Output == kOutputRenderPCM16ByCall;
            ALCint channels = pcm16 ? ALC_STEREO_SOFT : LoopbackChannels();
            const ALCint sampleType = pcm16 ? ALC_SHORT_SOFT : ALC_FLOAT_SOFT;
            // The width of an output frame, by which the render code steps through its buffers. It
            // has to agree with the layout the context is made with, or OpenAL would write more or
            // fewer samples than the caller's buffer is advanced by.
            m_OutputChannels = channels == ALC_MONO_SOFT ? 1 : channels == ALC_QUAD_SOFT ? 4
                             : channels == ALC_5POINT1_SOFT ? 6 : channels == ALC_7POINT1_SOFT ? 8 : 2;
            m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
            if (!m_Device)
                return kResultOutputInit;
            if (!alcIsRenderFormatSupportedSOFT(m_Device, kDefaultRate, channels, sampleType))
            {
                alcCloseDevice(m_Device);
                m_Device = nullptr;
                return kResultOutputInit;
            }
            ALCint attributes[] = {ALC_FREQUENCY, kDefaultRate, ALC_FORMAT_CHANNELS_SOFT, channels,
                                   ALC_FORMAT_TYPE_SOFT, sampleType, ALC_MAX_AUXILIARY_SENDS, 4,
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
        // Distance and Doppler are worked out in Apply3D and ApplyPitch; OpenAL's own are turned
        // off so that they do not count a second time.
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        // Clears whatever error is pending, so that the first check in the loop below reports on
        // its own calls.
        alGetError();

        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Set before the buffers are made, since it fixes how many each channel gets and how many
        // CloseDevice deletes.
        m_QueuedBlocks = m_Output == kOutputAutoDetect ? kDeviceQueuedBlocks : kQueuedBlocks;
        int count = std::min(maxChannels, kMaxSources);
        m_Channels.clear();
        m_Channels.resize(size_t(count));
        int made = 0;
        for (ChannelSlot& c : m_Channels)
        {
            alGenSources(1, &c.source);
            // Running out of sources is not a failure in itself: the loop stops and the table is
            // cut down to the channels made so far.
            if (alGetError() != AL_NO_ERROR)
                break;
            alGenBuffers(2 * m_QueuedBlocks, c.buffers);
            if (alGetError() != AL_NO_ERROR)
            {
                // alGenBuffers makes no buffers when it fails, so just the source of this channel
                // has to go.
                alDeleteSources(1, &c.source);
                break;
            }
            // Twice the queue length, so that Requeue finds a free buffer for each remade block
            // while the old blocks are still queued.
            c.freeBuffers.assign(c.buffers, c.buffers + 2 * m_QueuedBlocks);
            // Positions are given relative to the listener, because ApplyDirection turns them into
            // the listener's frame itself and OpenAL's listener stays where it is.
            alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
            ++made;
        }
        m_HasEFX = alcIsExtensionPresent(m_Device, "ALC_EXT_EFX") != ALC_FALSE;
        if (m_HasEFX)
        {
            for (ChannelSlot& c : m_Channels)
            {
                alGenFilters(1, &c.directFilter);
                if (alGetError() != AL_NO_ERROR)
                    c.directFilter = 0;
                else
                    alFilteri(c.directFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            }
            alGenAuxiliaryEffectSlots(1, &m_ZoneSlot);
            alGenEffects(1, &m_ZoneEffect);
            // Without both objects the zones stay off: UpdateZoneReverb returns on a zero slot and
            // ApplyRouting connects send 0 to nothing.
            if (alGetError() != AL_NO_ERROR)
                m_ZoneSlot = m_ZoneEffect = 0;
            else
            {
                alEffecti(m_ZoneEffect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
                SetSlotEffect(m_ZoneSlot, m_ZoneEffect);
                // Starts silent; UpdateZoneReverb raises the gain once the listener is within
                // reach of an active zone.
                alAuxiliaryEffectSlotf(m_ZoneSlot, AL_EFFECTSLOT_GAIN, 0.0f);
            }
            alGetError();
        }
        m_Channels.resize(size_t(made));
        if (made == 0)
        {
            CloseDevice();
            return kResultOutOfMemory;
        }
        // Group 0 is the master. createChannelGroup searches from slot 1, so this one is not given
        // out again.
        m_Groups.clear();
        m_Groups.resize(1);
        m_Groups[0].used = true;
        // The sound file's output goes on across a restart of the kit (a new
        // speaker mode): its clock stays the file's position.
        if (m_Output != kOutputRenderPCM16ByCall)
            m_Clock = 0;
        // Set before the thread starts, as a loop that finds it false returns at once. The new
        // thread waits for m_Mutex, held here until init returns. The outputs mixed by call get no
        // thread.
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
            // Reported once per opening of the device; Shutdown clears the flag.
            if (!connected && !m_ReportedDisconnect)
            {
                m_ReportedDisconnect = true;
                m_SystemCallback(0);
            }
        }
        // The listener's setters just store their values, so this pass brings the gain, direction
        // and pitch of the used channels in line with where the listener is now.
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                Apply3D(int(i));
        UpdateZoneReverb();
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
        // Apply3D divides distances by this factor, so zero is refused together with negative
        // values.
        if (distanceFactor <= 0 || dopplerScale < 0 || rolloffScale < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_DopplerScale = dopplerScale;
        m_DistanceFactor = distanceFactor;
        return kResultOK;
    }

    // Takes the values without applying them; channels pick them up at the latest with the next
    // update(). A null pointer leaves that part as it was.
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
        // The table may grow here, which moves its elements, so a reference to a group must be
        // taken after the call and not before.
        const int index = FreeSlot(m_Groups, 1);
        if (index < 0)
            return kResultOutOfMemory;
        GroupSlot& g = m_Groups[size_t(index)];
        g.used = true;
        g.parent = -1; // a root until added to another group
        g.volume = 1.0f;
        group->id = MakeId(index, g.generation);
        return kResultOK;
    }

    // Opens the bytes, and decodes a sample completely, before it takes m_Mutex, so that a long
    // load does not hold up the feeder. The handle is cleared first and filled in at the end, so a
    // failure leaves 0 in it.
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
            // The source is moved into the call and is gone from here on, also when no decoder
            // accepts it.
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
            // The decoder's frame count is a hint for the allocation, capped at 2^28 frames so
            // that a wild value does not ask for more; the vector still grows with what is really
            // read.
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
            // The count of frames really decoded replaces the decoder's, because ReadSound copies
            // from pcm up to this number.
            slot->frames = int64_t(pcm.size()) / slot->channels;
            if (slot->frames == 0)
                return kResultFormat;
        }
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        size_t index = 0;
        // Finds the first place that is empty or released. The limit keeps index + 1 within the 16
        // bits a handle has for it: the last usable index is 0xFFFE.
        while (index < m_Sounds.size() && m_Sounds[index] && m_Sounds[index]->used)
            ++index;
        if (index >= 0xFFFF)
            return kResultOutOfMemory;
        if (index == m_Sounds.size())
            m_Sounds.emplace_back();
        // Counts on from the slot's former sound, so that handles to that one no longer match.
        // After 65535 it wraps to 0 and is moved on to 1.
        uint16_t generation = m_Sounds[index] ? uint16_t(m_Sounds[index]->generation + 1) : 1;
        if (generation == 0)
            generation = 1;
        slot->generation = generation;
        slot->used = true;
        m_Sounds[index] = std::move(slot);
        sound->id = MakeId(int(index), generation);
        return kResultOK;
    }

    // Picks a slot (the one in channel->id, a given index, or a free or stolen one), ends whatever
    // plays there, resets the play settings and applies gain, direction, pitch and sends. The
    // channel comes out paused with nothing queued; Unpause does the first feeding, so a paused
    // start leaves time to set it up.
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
            // Takes just the index out of the old handle. A handle that is 0 or out of range falls
            // through to the free-channel search.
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
            // The stored handle must still match in full: if the channel has ended and been
            // reused, the sound there has nothing to do with this stream.
            int old = IdIndex(s->playingChannel);
            if (old >= 0 && old < int(m_Channels.size()) && m_Channels[size_t(old)].used &&
                MakeId(old, m_Channels[size_t(old)].generation) == s->playingChannel)
                EndChannel(old);
        }
        if (index < 0)
            index = ChooseFreeChannel(kDefaultPriority);
        if (index < 0)
            return kResultNoFreeChannel;
        // Comes before the handle is made below, because EndChannel raises the generation and so
        // cuts off the holders of the old handle.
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
        c.blocks.clear();
        c.queuedFrames = 0;
        c.coneInside = c.coneOutside = 360;
        c.coneOutsideVolume = 1;
        c.coneOrientation = Vec3{0, 0, 1};
        c.dspStates.clear();
        c.history.clear();
        c.historyWritten = 0;
        if (s->stream)
        {
            // A stream has one decoder whose place carries over from the last play, so it goes
            // back to the start; a sample needs just position 0.
            s->decoder->Rewind();
            s->playingChannel = MakeId(index, c.generation);
        }
        alSourcef(c.source, AL_GAIN, 0.0f);
        alSourcef(c.source, AL_PITCH, 1.0f);
        channel->id = MakeId(index, c.generation);
        // The handle is stored before this call, and the slot is marked used, because Apply3D may
        // run the rolloff callback with the new channel.
        Apply3D(index);
        ApplyRouting(index);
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
        // The 64-bit count is split into halves that channelSetDelay joins again as high << 32 |
        // low.
        uint64_t clock = Clock();
        *high = unsigned(clock >> 32);
        *low = unsigned(clock & 0xFFFFFFFFu);
        return kResultOK;
    }
    // Returns with m_Mutex held by the calling thread until the matching unlockDSP, which must
    // come from the same thread. Calls nest; the outermost one freezes the clock, so that channels
    // scheduled in the section measure from one moment, and makes OpenAL hold back its updates.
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
            // Emptied by swapping before the sources start, so the next locked section begins with
            // a clean list. The sources are started while updates are still deferred, and
            // alProcessUpdatesSOFT then lets them through together.
            starting.swap(m_Starting);
            if (!starting.empty())
                alSourcePlayv(ALsizei(starting.size()), starting.data());
            alProcessUpdatesSOFT();
        }
        m_Mutex.unlock();
        return kResultOK;
    }
    // Makes a unit that is in no group yet and so changes nothing until groupAddDSP. A reverb gets
    // an effect slot and effect from OpenAL; the linear types need none, as they run on the
    // samples.
    Result createDSPByType(int type, DSP* dsp) override
    {
        if (!dsp)
            return kResultInvalidParam;
        dsp->id = 0;
        if (!m_Device)
            return kResultNotInitialized;
        if (!AudioDSPUnit::IsKnownType(type))
            return kResultUnsupported;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        const int index = FreeSlot(m_DSPs, 0);
        if (index < 0)
            return kResultOutOfMemory;
        DSPSlot& d = m_DSPs[size_t(index)];
        d.used = true;
        d.type = type;
        AudioDSPUnit::DefaultParameters(type, d.parameters);
        d.bypass = false;
        d.group = -1;
        d.order = 0;
        if (type == kDSPTypeSFXReverb && m_HasEFX)
        {
            alGenAuxiliaryEffectSlots(1, &d.slot);
            alGenEffects(1, &d.effect);
            // The unit stays valid with its parameters, and ApplyRouting gives it no send.
            if (alGetError() != AL_NO_ERROR)
                d.slot = d.effect = 0;
            else
            {
                alEffecti(d.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
                ApplyReverbUnit(d);
            }
        }
        dsp->id = MakeId(index, d.generation);
        return kResultOK;
    }
    // Makes just a record with default properties. The zones share the one slot made in init, so
    // their number is not bound by OpenAL's effect slots.
    Result createReverb(Reverb* reverb) override
    {
        if (!reverb)
            return kResultInvalidParam;
        reverb->id = 0;
        if (!m_Device)
            return kResultNotInitialized;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        const int index = FreeSlot(m_Reverbs, 0);
        if (index < 0)
            return kResultOutOfMemory;
        ReverbSlot& r = m_Reverbs[size_t(index)];
        r.used = true;
        r.active = true;
        r.properties = ReverbProperties();
        r.position = Vec3();
        r.minDistance = 1;
        r.maxDistance = 10000;
        reverb->id = MakeId(index, r.generation);
        return kResultOK;
    }

    Result renderFrames(float* out, int frames) override
    {
        return RenderByCall(kOutputRenderByCall, out, frames);
    }
    Result renderPCM16Frames(int16_t* out, int frames) override
    {
        return RenderByCall(kOutputRenderPCM16ByCall, out, frames);
    }

    // Sound.
    Result soundRelease(Sound sound) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        SoundSlot* s = FindSound(sound);
        if (!s)
            return kResultInvalidHandle;
        int index = IdIndex(sound.id);
        // Channels playing the sound end first, because Feed and the position code reach the
        // samples or decoder through soundIndex. The slot itself stays in the table for its
        // generation.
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
        // 66150 frames at 44100 Hz are 1500 ms. Bytes are those of the described format, not of
        // the floats in memory: 1000 stereo frames at 16 bits are 4000. An unknown length answers
        // 0.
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
    // These are the values playSound gives a fresh channel, and the two places have to stay in
    // step.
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
    // Channels take a copy of the mode in playSound, so this reaches later plays and not the
    // running ones, which have channelSetMode.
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
        // EndChannel raises the generation, so the caller's handle is invalid from here on.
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
        // A repeated request must stop here: alSourcePlay on a source that is already playing
        // starts it over from the beginning of its queue.
        if (paused == c.paused)
            return kResultOK;
        if (paused)
        {
            c.paused = true;
            alSourcePause(c.source);
        }
        else
        {
            // Brings gain, direction and pitch up to date before the first sample is heard, and
            // not at the next update().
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
    // A handle that still resolves counts as playing, paused or not. When a sound has played out,
    // Feed ends the channel, the generation moves on and the answer becomes an invalid handle with
    // false.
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
            const bool changed = c.frequency != frequency;
            c.frequency = frequency;
            // The pitch follows at once, as it is a setting of the source. The samples need making
            // again just where a linear unit shaped them; Requeue finds out and otherwise returns
            // without work.
            ApplyPitch(i);
            if (changed)
                Requeue(i, false); // the units run at the playback rate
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
    // A larger number is a less important channel: ChooseFreeChannel takes the largest one when no
    // channel is free.
    Result channelSetPriority(Channel channel, int priority) override
    {
        if (priority < 0 || priority > 256)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { c.priority = priority; });
    }
    Result channelSetMode(Channel channel, uint32_t mode) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            const uint32_t looping = c.mode & kModeLoopNormal;
            c.mode = MergeMode(c.mode, mode);
            Apply3D(i);
            ApplyRouting(i);
            // Apply3D may have run the callback that stopped the channel, hence the test of
            // c.used. A changed loop flag alters which frames follow the sound's end, so the
            // queued part is read again and not merely processed again.
            if (c.used && (c.mode & kModeLoopNormal) != looping)
                Requeue(i, true);
        });
    }
    Result channelSetLoopCount(Channel channel, int count) override
    {
        if (count < -1)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            // The count runs from the play position: blocks queued past a
            // loop's end are read again with it.
            c.loopCount = count;
            // Requeue takes the channel's loop count back from the block it starts reading at, so
            // the new count has to be written into the blocks too or the old one would return.
            for (QueuedBlock& block : c.blocks)
                block.loopCount = count;
            Requeue(i, true);
        });
    }
    // Moves a channel by throwing its queue away and starting afresh at the frame. The cost for a
    // stream grows with the target, as everything before it is decoded and dropped.
    Result channelSetPosition(Channel channel, unsigned position, int timeUnit) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        ChannelSlot& c = m_Channels[size_t(i)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        // 1500 ms at 44100 Hz is frame 66150. Another unit gives -1 and is refused below; a sound
        // of unknown length accepts any frame from 0 on.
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
                // Reads at most what is left, so the decoder stops at the exact frame: 2500 frames
                // are skipped as 1024, 1024 and 452.
                long got = s.decoder->Read(skip.data(), long(std::min<int64_t>(left, kBlockFrames)));
                if (got <= 0)
                    break;
                left -= got;
            }
        }
        bool wasPlaying = !c.paused;
        // The source must be stopped first, since OpenAL does not let the buffers be taken off a
        // playing one.
        alSourceStop(c.source);
        UnqueueAll(c);
        c.position = frame;
        c.playedBase = frame;
        c.dataEnded = false;
        c.started = false;
        if (wasPlaying)
        {
            // With started cleared and paused set, Unpause treats this as a first start: it fills
            // the queue from the new position and then plays.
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
    // The group decides the gain, the reverb sends and the linear units, so the three are renewed
    // together. The lock is taken here and again inside WithChannel, which keeps the group index
    // valid in between.
    Result channelSetChannelGroup(Channel channel, ChannelGroup group) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        return WithChannel(channel, [&](ChannelSlot& c, int i) {
            c.group = g;
            ApplyGain(i);
            ApplyRouting(i);
            Requeue(i, false);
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
    // No gain is worked out from these here. Attenuation is the rolloff callback's answer, and the
    // callback can read the distances back through the getter, as the mutex is recursive.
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
    // Joins the halves into one clock value: high 1 and low 5 are 4294967301. It is read by the
    // Unpause that first starts the channel, so it has to be set while the channel is still
    // waiting for that.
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
    Result channelGetPan(Channel channel, float* pan) override
    {
        if (!pan)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *pan = c.pan; });
    }
    Result channelGetMute(Channel channel, bool* mute) override
    {
        if (!mute)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *mute = c.mute; });
    }
    Result channelGetPriority(Channel channel, int* priority) override
    {
        if (!priority)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *priority = c.priority; });
    }
    Result channelGet3DMinMaxDistance(Channel channel, float* minDistance, float* maxDistance) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int) {
            if (minDistance)
                *minDistance = c.minDistance;
            if (maxDistance)
                *maxDistance = c.maxDistance;
        });
    }
    Result channelGet3DDopplerLevel(Channel channel, float* level) override
    {
        if (!level)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { *level = c.dopplerLevel; });
    }
    Result channelSet3DConeSettings(Channel channel, float insideAngle, float outsideAngle, float outsideVolume) override
    {
        if (insideAngle < 0 || insideAngle > 360 || outsideAngle < insideAngle || outsideAngle > 360 ||
            outsideVolume < 0 || outsideVolume > 1)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) {
            c.coneInside = insideAngle;
            c.coneOutside = outsideAngle;
            c.coneOutsideVolume = outsideVolume;
        });
    }
    Result channelGet3DConeSettings(Channel channel, float* insideAngle, float* outsideAngle,
                                    float* outsideVolume) override
    {
        return WithChannel(channel, [&](ChannelSlot& c, int) {
            if (insideAngle)
                *insideAngle = c.coneInside;
            if (outsideAngle)
                *outsideAngle = c.coneOutside;
            if (outsideVolume)
                *outsideVolume = c.coneOutsideVolume;
        });
    }
    Result channelSet3DConeOrientation(Channel channel, const Vector* orientation) override
    {
        if (!orientation)
            return kResultInvalidParam;
        return WithChannel(channel, [&](ChannelSlot& c, int) { c.coneOrientation = V(*orientation); });
    }
    Result channelGetWaveData(Channel channel, float* data, int count, int channelOffset) override
    {
        if (!data || count <= 0 || count > kHistoryFrames || channelOffset < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int i = FindChannel(channel);
        if (i < 0)
            return kResultInvalidHandle;
        if (channelOffset >= m_Sounds[size_t(m_Channels[size_t(i)].soundIndex)]->channels)
            return kResultInvalidParam;
        // AddChannelWave adds to the buffer and skips frames it does not have, so the gaps before
        // the sound's start stay 0 thanks to this.
        std::fill(data, data + count, 0.0f);
        AddChannelWave(i, data, count, channelOffset, false);
        return kResultOK;
    }
    Result channelGetSpectrum(Channel channel, float* data, int count, int channelOffset, int windowType) override
    {
        return Spectrum(data, count, windowType, [&](float* wave, int waveCount) {
            return channelGetWaveData(channel, wave, waveCount, channelOffset);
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
        // Collected while the parent links still lead through the group; after the changes below
        // the walk would no longer find these channels.
        const std::vector<int> affected = ChannelsUnder(g);
        // Child groups and channels move to the master group and not to the released group's
        // parent. The units in the group are set loose but stay alive for whoever holds their
        // handles.
        for (GroupSlot& child : m_Groups)
            if (child.used && child.parent == g)
                child.parent = 0;
        // The slot's index may be handed out again by the next createChannelGroup, so no channel,
        // child or unit may go on naming it when this call returns.
        RetireSlot(m_Groups[size_t(g)]);
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used && m_Channels[i].group == g)
            {
                m_Channels[i].group = 0;
                ApplyGain(int(i));
            }
        for (DSPSlot& d : m_DSPs)
            if (d.used && d.group == g)
                d.group = -1;
        ApplyAllGains();
        ApplyAllRouting();
        RequeueAll(affected);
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
        // Walks from the new parent to its root. Meeting the child there means the link would
        // close a ring, and walks such as ChainVolume would then not end. Adding a group to itself
        // is caught in the first step.
        for (int a = p; a >= 0; a = m_Groups[size_t(a)].parent)
            if (a == c)
                return kResultInvalidParam; // would make a cycle
        m_Groups[size_t(c)].parent = p;
        ApplyAllGains();
        ApplyAllRouting();
        // The child brings the same channels along before and after the move, so one walk after it
        // finds them; what has changed for them is the chain above.
        RequeueAll(ChannelsUnder(c));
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
    Result groupAddDSP(ChannelGroup group, DSP dsp) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        int d = FindDSP(dsp);
        if (g < 0 || d < 0)
            return kResultInvalidHandle;
        // Channels below the old group lose the unit and those below the new one gain it. The
        // first list is taken before the move and the second after it, and a channel in both is
        // requeued once. A unit in no group gives an empty first list.
        std::vector<int> affected = ChannelsUnder(m_DSPs[size_t(d)].group);
        m_DSPs[size_t(d)].group = g;
        // Adding a unit again gives it a new number, so it goes to the end of the group's chain.
        m_DSPs[size_t(d)].order = ++m_DSPOrder;
        ApplyAllRouting();
        for (int i : ChannelsUnder(g))
            if (std::find(affected.begin(), affected.end(), i) == affected.end())
                affected.push_back(i);
        RequeueAll(affected);
        return kResultOK;
    }
    Result groupGetWaveData(ChannelGroup group, float* data, int count, int channelOffset) override
    {
        if (!data || count <= 0 || count > kHistoryFrames || channelOffset < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int g = FindGroup(group);
        if (g < 0)
            return kResultInvalidHandle;
        if (channelOffset >= m_OutputChannels)
            return kResultInvalidParam;
        std::fill(data, data + count, 0.0f);
        // Outputs mixed here keep their real mix in m_OutputHistory, which includes reverb and
        // pan. Other cases rebuild an approximation from the channels' own histories.
        if (g == 0 && IsRenderByCall(m_Output))
        {
            // The output itself.
            const int64_t size = int64_t(m_OutputHistory.size()) / m_OutputChannels;
            for (int j = 0; j < count; ++j)
            {
                // With 20000 frames written and 1024 asked for, the first is frame 18976, at place
                // 18976 % 16384 = 2592 of the ring. Before the first render the ring is empty, but
                // each frame is then negative and skipped ahead of the modulo by its size.
                int64_t frame = m_OutputWritten - count + j;
                if (frame < 0 || frame < m_OutputWritten - size)
                    continue;
                data[j] = m_OutputHistory[size_t(frame % size) * size_t(m_OutputChannels) + size_t(channelOffset)];
            }
            return kResultOK;
        }
        for (size_t i = 0; i < m_Channels.size(); ++i)
        {
            // A channel that is paused or not yet started contributes nothing to what is heard
            // now, though it may have processed blocks in its history.
            if (!m_Channels[i].used || !m_Channels[i].started || m_Channels[i].paused)
                continue;
            bool inside = false;
            for (int a = m_Channels[i].group; a >= 0; a = m_Groups[size_t(a)].parent)
                inside = inside || a == g;
            if (inside)
                AddChannelWave(int(i), data, count, channelOffset, true);
        }
        return kResultOK;
    }
    Result groupGetSpectrum(ChannelGroup group, float* data, int count, int channelOffset, int windowType) override
    {
        return Spectrum(data, count, windowType, [&](float* wave, int waveCount) {
            return groupGetWaveData(group, wave, waveCount, channelOffset);
        });
    }

    // DSP unit.
    Result dspRelease(DSP dsp) override
    {
        return WithDSP(dsp, [&](DSPSlot& slot) {
            const std::vector<int> affected = ChannelsUnder(slot.group);
            slot.group = -1;
            // The sends to the unit's slot are taken off the sources before DeleteReverbUnit, as
            // OpenAL does not delete an effect slot that is still in use.
            ApplyAllRouting();
            DeleteReverbUnit(slot);
            RequeueAll(affected);
            // Comes after the requeue, which walks the states back to the oldest block, and before
            // the slot is retired.
            for (ChannelSlot& c : m_Channels)
                ForgetState(c, dsp.id);
            RetireSlot(slot);
            return kResultOK;
        });
    }
    // Takes the unit out of its group but keeps it alive with its parameters. The channels forget
    // its delays, so if it is added again it starts empty.
    Result dspRemove(DSP dsp) override
    {
        return WithDSP(dsp, [&](DSPSlot& slot) {
            if (slot.group >= 0)
            {
                const std::vector<int> affected = ChannelsUnder(slot.group);
                slot.group = -1;
                RequeueAll(affected);
                for (ChannelSlot& c : m_Channels)
                    ForgetState(c, dsp.id);
                ApplyAllRouting();
            }
            return kResultOK;
        });
    }
    Result dspSetBypass(DSP dsp, bool bypass) override
    {
        return WithDSP(dsp, [&](DSPSlot& slot) {
            if (slot.bypass == bypass)
                return kResultOK;
            slot.bypass = bypass;
            // Setting the slot's gain to 0 also silences the tail still sounding in the reverb,
            // which dropping the sends alone would let ring out.
            if (slot.slot)
                alAuxiliaryEffectSlotf(slot.slot, AL_EFFECTSLOT_GAIN, bypass ? 0.0f : 1.0f);
            ApplyAllRouting();
            // Reverb units leave the samples alone, so just the linear ones need the queued blocks
            // made again.
            if (slot.type != kDSPTypeSFXReverb)
                RequeueAll(ChannelsUnder(slot.group));
            return kResultOK;
        });
    }
    Result dspGetBypass(DSP dsp, bool* bypass) override
    {
        if (!bypass)
            return kResultInvalidParam;
        return WithDSP(dsp, [&](DSPSlot& slot) {
            *bypass = slot.bypass;
            return kResultOK;
        });
    }
    Result dspSetParameter(DSP dsp, int index, float value) override
    {
        return WithDSP(dsp, [&](DSPSlot& slot) {
            // A value that is not a number compares false with both ends of a range, so it is
            // turned away before the clamp.
            if (index < 0 || index >= AudioDSPUnit::ParameterCount(slot.type) || std::isnan(value))
                return kResultInvalidParam;
            slot.parameters[index] = AudioDSPUnit::ClampParameter(slot.type, index, value);
            if (slot.type == kDSPTypeSFXReverb)
            {
                ApplyReverbUnit(slot);
                // Parameter 0 is the dry level. It sits on the channels' direct path and not in
                // the effect, so the routing has to be set again for it.
                if (index == 0)
                    ApplyAllRouting();
            }
            else
                RequeueAll(ChannelsUnder(slot.group));
            return kResultOK;
        });
    }
    Result dspGetParameter(DSP dsp, int index, float* value) override
    {
        if (!value)
            return kResultInvalidParam;
        return WithDSP(dsp, [&](DSPSlot& slot) {
            if (index < 0 || index >= AudioDSPUnit::ParameterCount(slot.type))
                return kResultInvalidParam;
            *value = slot.parameters[index];
            return kResultOK;
        });
    }

    // 3D reverb.
    Result reverbRelease(Reverb reverb) override
    {
        // No OpenAL call is needed: the next UpdateZoneReverb skips the unused slot and the zone
        // fades out of the blend.
        return WithReverb(reverb, [&](ReverbSlot& slot) {
            RetireSlot(slot);
            return kResultOK;
        });
    }
    Result reverbSet3DAttributes(Reverb reverb, const Vector* position, float minDistance, float maxDistance) override
    {
        return WithReverb(reverb, [&](ReverbSlot& slot) {
            if (minDistance < 0 || maxDistance < minDistance)
                return kResultInvalidParam;
            if (position)
                slot.position = V(*position);
            slot.minDistance = minDistance;
            slot.maxDistance = maxDistance;
            return kResultOK;
        });
    }
    Result reverbSetProperties(Reverb reverb, const ReverbProperties* properties) override
    {
        if (!properties)
            return kResultInvalidParam;
        return WithReverb(reverb, [&](ReverbSlot& slot) {
            slot.properties = *properties;
            return kResultOK;
        });
    }
    Result reverbGetProperties(Reverb reverb, ReverbProperties* properties) override
    {
        if (!properties)
            return kResultInvalidParam;
        return WithReverb(reverb, [&](ReverbSlot& slot) {
            *properties = slot.properties;
            return kResultOK;
        });
    }
    Result reverbSetActive(Reverb reverb, bool active) override
    {
        return WithReverb(reverb, [&](ReverbSlot& slot) {
            slot.active = active;
            return kResultOK;
        });
    }

private:
    int FindDSP(DSP dsp) const { return FindSlot(m_DSPs, dsp.id); }
    // The spectrum of the 2 x count wave samples the reader gives.
    template <class WaveReader> Result Spectrum(float* data, int count, int windowType, WaveReader readWave)
    {
        // A spectrum of 1024 values needs 2048 samples. The largest count, 8192, needs 16384,
        // which is just what kHistoryFrames allows a wave reader to give, so raising one means
        // raising the other.
        if (!data || !AudioSpectrum::IsValidCount(count) || !AudioSpectrum::IsValidWindow(windowType))
            return kResultInvalidParam;
        std::vector<float> wave(size_t(count) * 2);
        Result r = readWave(wave.data(), count * 2);
        if (r != kResultOK)
            return r;
        AudioSpectrum::Compute(wave.data(), count, windowType, data);
        return kResultOK;
    }
    // Runs f under the lock with the slot the handle names. The reference points into m_DSPs, so f
    // must not create units, which could move the table.
    template <class F> Result WithDSP(DSP dsp, F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int d = FindDSP(dsp);
        return d < 0 ? kResultInvalidHandle : f(m_DSPs[size_t(d)]);
    }
    template <class F> Result WithReverb(Reverb reverb, F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        int r = FindSlot(m_Reverbs, reverb.id);
        return r < 0 ? kResultInvalidHandle : f(m_Reverbs[size_t(r)]);
    }
    static void ForgetState(ChannelSlot& c, uint32_t id)
    {
        for (size_t k = 0; k < c.dspStates.size(); ++k)
            if (c.dspStates[k].first == id)
            {
                c.dspStates.erase(c.dspStates.begin() + long(k));
                return;
            }
    }

    // The units a channel passes: its group's in the order added, then each
    // parent group's.
    void ChainOf(int group, std::vector<int>& out) const
    {
        // Sorting from first on orders each group's units among themselves and keeps inner groups
        // ahead of their parents. Callers pass the shared m_Chain, so a loop over it must not call
        // anything that fills it again.
        out.clear();
        for (int g = group; g >= 0; g = m_Groups[size_t(g)].parent)
        {
            size_t first = out.size();
            for (size_t d = 0; d < m_DSPs.size(); ++d)
                if (m_DSPs[d].used && m_DSPs[d].group == g)
                    out.push_back(int(d));
            std::sort(out.begin() + long(first), out.end(),
                      [this](int a, int b) { return m_DSPs[size_t(a)].order < m_DSPs[size_t(b)].order; });
        }
    }

    // Runs the block through the channel's units and keeps it for the wave
    // data; answers whether a unit changed it.
    bool ProcessBlock(ChannelSlot& c, SoundSlot& s, float* block, long frames)
    {
        bool shaped = false;
        ChainOf(c.group, m_Chain);
        // The units see the rate at which the samples are played, since AL_PITCH speeds them up
        // afterwards. A 22050 Hz sound played at 44100 needs its 1000 Hz cutoff made for 44100, or
        // it would be heard at 2000. A frequency of 0 falls back on the sound's own rate.
        const float rate = c.frequency != 0 ? std::fabs(c.frequency) : float(s.frequency);
        for (int d : m_Chain)
        {
            DSPSlot& unit = m_DSPs[size_t(d)];
            if (unit.bypass || unit.type == kDSPTypeSFXReverb)
                continue;
            const uint32_t id = MakeId(d, unit.generation);
            AudioDSPUnit::State* state = nullptr;
            for (auto& entry : c.dspStates)
                if (entry.first == id)
                    state = &entry.second;
            // The first block after a unit joins the path finds no state and starts with an empty
            // one.
            if (!state)
            {
                c.dspStates.emplace_back(id, AudioDSPUnit::State());
                state = &c.dspStates.back().second;
            }
            AudioDSPUnit::Process(unit.type, unit.parameters, *state, block, frames, s.channels, rate);
            shaped = true;
        }
        // Kept for the wave data.
        const size_t stride = size_t(s.channels);
        // The ring is made with the first block, in the width of this sound's channels; playSound
        // empties it, as the next sound may have another width.
        if (c.history.size() != size_t(kChannelHistoryFrames) * stride)
        {
            c.history.assign(size_t(kChannelHistoryFrames) * stride, 0.0f);
            c.historyWritten = 0;
        }
        for (long f = 0; f < frames; ++f, ++c.historyWritten)
            memcpy(&c.history[size_t(c.historyWritten % kChannelHistoryFrames) * stride], block + size_t(f) * stride,
                   stride * sizeof(float));
        return shaped;
    }

    // The used channels whose path passes the group.
    std::vector<int> ChannelsUnder(int group) const
    {
        std::vector<int> found;
        // A unit that is in no group passes -1 and gets an empty list.
        for (size_t i = 0; group >= 0 && i < m_Channels.size(); ++i)
        {
            if (!m_Channels[i].used)
                continue;
            for (int a = m_Channels[i].group; a >= 0; a = m_Groups[size_t(a)].parent)
                if (a == group)
                {
                    found.push_back(int(i));
                    break;
                }
        }
        return found;
    }
    void RequeueAll(const std::vector<int>& channels)
    {
        for (int i : channels)
            Requeue(i, false);
    }

    // Whether a unit on the channel's path changes its samples.
    bool PathShapes(const ChannelSlot& c)
    {
        // Asked by Requeue to tell whether a change can be heard in the samples at all; reverbs
        // and bypassed units do not count.
        ChainOf(c.group, m_Chain);
        for (int d : m_Chain)
            if (!m_DSPs[size_t(d)].bypass && m_DSPs[size_t(d)].type != kDSPTypeSFXReverb)
                return true;
        return false;
    }

    // Adds the channel's processed samples at its play position; for a mix,
    // with its gain and a constant-power pan of mono sounds.
    void AddChannelWave(int index, float* data, int count, int channelOffset, bool mix)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        if (c.history.empty())
            return;
        ALint offset = 0;
        alGetSourcei(c.source, AL_SAMPLE_OFFSET, &offset);
        // The frame being heard, counted like historyWritten. With 50000 written, 24576 queued and
        // the source 600 into its queue, it is 50000 - 23976 = 26024. Played buffers not yet taken
        // back are counted on both sides and cancel out.
        const int64_t played = c.historyWritten - (c.queuedFrames - offset);
        // A mono sound answers with its one channel whichever output channel is asked for.
        int sampleChannel = std::min(channelOffset, s.channels - 1);
        float gain = 1.0f;
        if (mix)
        {
            alGetSourcef(c.source, AL_GAIN, &gain);
            if (s.channels == 1 && m_OutputChannels >= 2 && channelOffset < 2)
            {
                ALfloat x = 0, y = 0, z = 0;
                alGetSource3f(c.source, AL_POSITION, &x, &y, &z);
                // Maps x from -1..1 to an angle of 0 to a quarter turn: at -1 the left gain is 1
                // and the right 0, in the middle both are about 0.707, so the power stays the same
                // across the pan.
                const float angle = (Clamp(x, -1, 1) + 1.0f) * 0.78539816f;
                gain *= channelOffset == 0 ? std::cos(angle) : std::sin(angle);
            }
        }
        for (int j = 0; j < count; ++j)
        {
            int64_t frame = played - count + j;
            // Three limits: before the sound, overwritten in the ring, and not yet written. A
            // frame outside them leaves data as it is.
            if (frame < 0 || frame < c.historyWritten - kChannelHistoryFrames || frame >= c.historyWritten)
                continue;
            data[j] += gain * c.history[size_t(frame % kChannelHistoryFrames) * size_t(s.channels) +
                                        size_t(sampleChannel)];
        }
    }

    void ApplyReverbUnit(DSPSlot& d)
    {
        if (!d.effect)
            return;
        SetEAXReverb(d.effect, ReverbFromParameters(d.parameters));
        // An effect slot copies the effect's values when it is attached, so changing the effect is
        // not heard until it is set on the slot again.
        SetSlotEffect(d.slot, d.effect);
        alAuxiliaryEffectSlotf(d.slot, AL_EFFECTSLOT_GAIN, d.bypass ? 0.0f : 1.0f);
        alGetError();
    }
    void DeleteReverbUnit(DSPSlot& d)
    {
        if (d.slot)
        {
            alAuxiliaryEffectSloti(d.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            alDeleteAuxiliaryEffectSlots(1, &d.slot);
            // The fade record is looked up by the slot's number, so it is dropped while d.slot
            // still holds it. OpenAL may give the same number to a later slot.
            ForgetSlotFade(d.slot);
        }
        if (d.effect)
            alDeleteEffects(1, &d.effect);
        d.slot = d.effect = 0;
        alGetError();
    }

    // Sends and direct path: the reverb units on the channel's path each get
    // a send and scale the direct path by their dry level; 3D channels send
    // to the zones' reverb.
    void ApplyRouting(int index)
    {
        if (!m_HasEFX)
            return;
        ChannelSlot& c = m_Channels[size_t(index)];
        ChainOf(c.group, m_Chain);
        float dry = 1.0f;
        // Send 0 belongs to the zones, which leaves sends 1 to 3 for the reverb units in chain
        // order.
        int send = 1;
        for (int d : m_Chain)
        {
            const DSPSlot& unit = m_DSPs[size_t(d)];
            if (unit.type != kDSPTypeSFXReverb || unit.bypass)
                continue;
            // The dry levels of several reverbs multiply: two at -600 mB leave about a quarter of
            // the direct sound.
            dry *= FromMillibels(unit.parameters[0]);
            if (send < kSends && unit.slot)
                alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, ALint(unit.slot), send++, AL_FILTER_NULL);
        }
        // Clears the sends this chain does not use, which may still lead to a reverb from an
        // earlier routing.
        for (; send < kSends; ++send)
            alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
        alSource3i(c.source, AL_AUXILIARY_SEND_FILTER, (c.mode & kMode3D) && m_ZoneSlot ? ALint(m_ZoneSlot) : 0, 0,
                   AL_FILTER_NULL);
        if (dry != 1.0f && c.directFilter)
        {
            // The source copies the filter's values when it is attached, so they are set first. At
            // a dry level of 1 the filter is taken off instead.
            alFilterf(c.directFilter, AL_LOWPASS_GAIN, Clamp(dry, 0, 1));
            alFilterf(c.directFilter, AL_LOWPASS_GAINHF, 1.0f);
            alSourcei(c.source, AL_DIRECT_FILTER, ALint(c.directFilter));
        }
        else
            alSourcei(c.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        alGetError();
    }
    void ApplyAllRouting()
    {
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                ApplyRouting(int(i));
    }

    // The zones' reverb: the active reverbs' records blended by their
    // weights at the listener (1 inside the minimum distance, falling to 0 at
    // the maximum), the slot's gain their sum up to 1.
    void UpdateZoneReverb()
    {
        if (!m_ZoneSlot)
            return;
        double total = 0;
        std::vector<std::pair<double, const ReverbProperties*>> parts;
        for (const ReverbSlot& r : m_Reverbs)
        {
            if (!r.used || !r.active)
                continue;
            float d = Length(r.position - m_ListenerPosition);
            // With a minimum of 10 and a maximum of 30, a listener at 25 gets (30 - 25) / 20 =
            // 0.25. Both ends are tested before the division, so equal distances do not divide by
            // zero.
            double w = d <= r.minDistance ? 1.0
                     : d >= r.maxDistance ? 0.0
                     : double(r.maxDistance - d) / double(r.maxDistance - r.minDistance);
            if (w > 0)
            {
                parts.emplace_back(w, &r.properties);
                total += w;
            }
        }
        alAuxiliaryEffectSlotf(m_ZoneSlot, AL_EFFECTSLOT_GAIN, float(std::min(1.0, total)));
        // With no zone in reach the gain just set to 0 is enough, and parts is empty, so its first
        // element must not be read.
        if (total > 0)
        {
            // The first zone's record is the base, and the fields listed below are overwritten
            // with the blend. Fields in neither list, such as the two pans, keep the first zone's
            // values.
            ReverbProperties b = *parts[0].second;
            auto blendInt = [&](int ReverbProperties::*m) {
                double v = 0;
                for (auto& p : parts)
                    v += p.first * (p.second->*m);
                // A weighted mean: a room of -1000 at weight 1 and -4000 at weight 0.5 give -3000
                // / 1.5 = -2000. Dividing by the sum keeps the blend between the zones' values,
                // while the slot's gain carries the strength.
                b.*m = int(std::lround(v / total));
            };
            auto blendFloat = [&](float ReverbProperties::*m) {
                double v = 0;
                for (auto& p : parts)
                    v += p.first * double(p.second->*m);
                b.*m = float(v / total);
            };
            for (int ReverbProperties::*m : {&ReverbProperties::room, &ReverbProperties::roomHF,
                                             &ReverbProperties::roomLF, &ReverbProperties::reflections,
                                             &ReverbProperties::reverb})
                blendInt(m);
            for (float ReverbProperties::*m :
                 {&ReverbProperties::environmentDiffusion, &ReverbProperties::decayTime,
                  &ReverbProperties::decayHFRatio, &ReverbProperties::decayLFRatio,
                  &ReverbProperties::reflectionsDelay, &ReverbProperties::reverbDelay, &ReverbProperties::echoTime,
                  &ReverbProperties::echoDepth, &ReverbProperties::modulationTime,
                  &ReverbProperties::modulationDepth, &ReverbProperties::airAbsorptionHF,
                  &ReverbProperties::hfReference, &ReverbProperties::lfReference,
                  &ReverbProperties::roomRolloffFactor, &ReverbProperties::diffusion, &ReverbProperties::density})
                blendFloat(m);
            SetEAXReverb(m_ZoneEffect, b);
            // Attaching the effect makes the new values count. It also starts the slot's fade
            // over, which is why it goes through SetSlotEffect.
            SetSlotEffect(m_ZoneSlot, m_ZoneEffect);
        }
        alGetError();
    }

    // Answers OK for a live handle whatever f does, so a call has to check its arguments before it
    // comes here.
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
        // The loop flags and the 2D/3D flags are two separate choices. A change that names one of
        // them replaces that choice and leaves the other, and further bits in change are ignored.
        if (change & (kModeLoopOff | kModeLoopNormal))
            current = (current & ~uint32_t(kModeLoopOff | kModeLoopNormal)) | (change & (kModeLoopOff | kModeLoopNormal));
        if (change & (kMode2D | kMode3D))
            current = (current & ~uint32_t(kMode2D | kMode3D)) | (change & (kMode2D | kMode3D));
        return current;
    }

    // Sounds are held by pointer and may leave an empty place, so they need this lookup and not
    // FindSlot. The generation test refuses handles to a sound that used the slot before.
    SoundSlot* FindSound(Sound sound)
    {
        int i = IdIndex(sound.id);
        if (sound.id == 0 || i < 0 || i >= int(m_Sounds.size()) || !m_Sounds[size_t(i)])
            return nullptr;
        SoundSlot* s = m_Sounds[size_t(i)].get();
        return s->used && s->generation == IdGeneration(sound.id) ? s : nullptr;
    }
    // The index of the live slot a handle names, else -1.
    template <class Slot> static int FindSlot(const std::vector<Slot>& slots, uint32_t id)
    {
        // A handle whose slot has been retired fails either on used or, after the slot was taken
        // again, on the generation.
        int i = IdIndex(id);
        if (id == 0 || i < 0 || i >= int(slots.size()))
            return -1;
        const Slot& slot = slots[size_t(i)];
        return slot.used && slot.generation == IdGeneration(id) ? i : -1;
    }
    // The first unused slot from first on (a new one at the end), or -1
    // when the handles are exhausted.
    template <class Slot> static int FreeSlot(std::vector<Slot>& slots, size_t first)
    {
        // Does not mark the slot as taken: the caller has to set used before the lock is let go,
        // or the next search finds the same one.
        size_t index = first;
        while (index < slots.size() && slots[index].used)
            ++index;
        if (index >= 0xFFFF)
            return -1;
        if (index == slots.size())
            slots.emplace_back();
        return int(index);
    }
    template <class Slot> static void RetireSlot(Slot& slot)
    {
        slot.used = false;
        // Changing the generation on release makes the outstanding handles miss as soon as the
        // slot is used again.
        slot.generation = uint16_t(slot.generation + 1 ? slot.generation + 1 : 1);
    }
    int FindChannel(Channel channel) const { return FindSlot(m_Channels, channel.id); }
    int FindGroup(ChannelGroup group) const { return FindSlot(m_Groups, group.id); }

    // A free channel comes first; otherwise the one with the largest priority number that is not
    // below the asked one, the lowest index among equals. With 100, 128, 200, 200 and a request at
    // 128 it is the third. If the channels in use are all more important it answers -1. The caller
    // ends the chosen one.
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

    // Needs a source that is stopped or has not played, since the buffers come off in one go. It
    // empties the mirror along with the queue; the units' states and the history are left to the
    // caller.
    void UnqueueAll(ChannelSlot& c)
    {
        alSourcei(c.source, AL_BUFFER, 0);
        c.freeBuffers.assign(c.buffers, c.buffers + 2 * m_QueuedBlocks);
        c.blocks.clear();
        c.queuedFrames = 0;
        alGetError();
    }

    // Takes back the buffers the source has played.
    void UnqueuePlayed(ChannelSlot& c)
    {
        ALint processed = 0;
        alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
        // OpenAL gives back the oldest buffer first, which matches the front of blocks. The
        // source's sample offset shrinks by the same frames as queuedFrames, so positions worked
        // out from the two do not jump. On an error the loop stops before the mirror is touched.
        while (processed-- > 0 && !c.blocks.empty())
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(c.source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR)
                break;
            c.freeBuffers.push_back(buffer);
            c.queuedFrames -= c.blocks.front().frames;
            c.blocks.pop_front();
        }
    }

    // Runs the block's raw frames through the channel's units and queues
    // them, keeping the units' states from before it.
    void QueueBlock(ChannelSlot& c, SoundSlot& s, QueuedBlock block)
    {
        // The checkpoints are taken before ProcessBlock moves the states, because Requeue must be
        // able to return to the point just before this block.
        block.states.clear();
        for (const auto& entry : c.dspStates)
            block.states.emplace_back(entry.first, AudioDSPUnit::Save(entry.second));
        // The units work in place, so they get a copy in m_Block and the raw frames stay as they
        // were read.
        m_Block.assign(block.raw.begin(), block.raw.end());
        block.shaped = ProcessBlock(c, s, m_Block.data(), block.frames);
        // There has to be a free buffer. QueueFromSound checks for one, and Requeue relies on each
        // channel having buffers for two queues.
        ALuint buffer = c.freeBuffers.back();
        c.freeBuffers.pop_back();
        alBufferData(buffer, s.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, m_Block.data(),
                     ALsizei(size_t(block.frames) * size_t(s.channels) * sizeof(float)), s.frequency);
        alSourceQueueBuffers(c.source, 1, &buffer);
        c.queuedFrames += block.frames;
        c.blocks.push_back(std::move(block));
    }

    // Takes the channel's units back to their states before the block.
    static void RestoreStates(ChannelSlot& c, const QueuedBlock& block)
    {
        // After an erase, k stays where it is, because the next state has moved into its place.
        for (size_t k = 0; k < c.dspStates.size();)
        {
            const auto* checkpoint = static_cast<const AudioDSPUnit::Checkpoint*>(nullptr);
            for (const auto& entry : block.states)
                if (entry.first == c.dspStates[k].first)
                    checkpoint = &entry.second;
            if (!checkpoint)
            {
                // The unit came on after the block: it starts there anew.
                c.dspStates.erase(c.dspStates.begin() + long(k));
                continue;
            }
            AudioDSPUnit::Restore(c.dspStates[k].second, *checkpoint);
            ++k;
        }
    }

    // Makes the queued blocks again with the channel's present units, path
    // and rate, from the units' states before the oldest block, so that a
    // change is heard at once and not after the half second queued on a
    // device. A sample is read again from the oldest block on (`reread`),
    // which a change of looping needs. A playing source is not stopped: the
    // new blocks go in behind the old ones and the source jumps to the same
    // frame among them, so no gap opens. The oldest block is made again from
    // its start, the part already heard with the new settings.
    void Requeue(int index, bool reread)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        if (!c.used || !c.started)
            return;
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        // Takes the played blocks off first, so that the front block is one that is still sounding
        // and their buffers are free for the new queue.
        UnqueuePlayed(c);
        if (c.blocks.empty())
            return;
        // A stream's decoder has read past the queued frames and cannot go back to them, so its
        // blocks are made from their raw copies.
        reread = reread && !s.stream;
        bool shaped = PathShapes(c);
        // Blocks made while a unit was on the path count as well: when the last unit has been
        // removed, the queue still holds its sound.
        for (const QueuedBlock& block : c.blocks)
            shaped = shaped || block.shaped;
        if (!shaped && !reread)
            return;
        ALint state = AL_STOPPED;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            return; // all played: the next feed reads on

        std::deque<QueuedBlock> old;
        old.swap(c.blocks);
        const int64_t oldFrames = c.queuedFrames;
        RestoreStates(c, old.front());
        // The remade frames go into the wave data in place of the first version: with 60000
        // written and 24576 queued, writing goes on from 35424.
        c.historyWritten -= oldFrames;
        if (state == AL_INITIAL)
            UnqueueAll(c); // not started yet (inside a mixer lock): nothing heard
        else
            c.queuedFrames = 0;
        // Reading starts over at the oldest block that holds part of the sound; silent blocks
        // ahead of it carry no position. The loop count goes back with the position, since blocks
        // read later may have used some of it up.
        if (reread)
        {
            for (const QueuedBlock& block : old)
                if (block.start >= 0)
                {
                    c.position = block.start;
                    c.loopCount = block.loopCount;
                    c.dataEnded = false;
                    break;
                }
        }
        for (QueuedBlock& block : old)
        {
            // From the first block of the sound on, QueueFromSound below does the work; the
            // silence before it is queued again as it was.
            if (reread && block.start >= 0)
                break;
            QueuedBlock again;
            again.start = block.start;
            again.loopCount = block.loopCount;
            // The frame count stays that of the old block, so a position in the old queue has its
            // counterpart at the same distance into the new one.
            again.frames = block.frames;
            again.raw = block.raw;
            QueueBlock(c, s, std::move(again));
        }
        // Counts just the remade blocks, as the old ones are not back in c.blocks yet, and so
        // fills one full queue behind them.
        if (reread)
            QueueFromSound(c, s, m_QueuedBlocks);
        if (state == AL_INITIAL)
            return;
        // The new blocks stand behind the old ones in OpenAL's queue, frame
        // for frame as far as both reach.
        for (auto block = old.rbegin(); block != old.rend(); ++block)
            c.blocks.push_front(std::move(*block));
        c.queuedFrames += oldFrames;
        ALint offset = 0;
        // Read now and not earlier, because the source has gone on playing while the blocks were
        // made. With 24576 old frames and an offset of 600 the target is 25176, the same place in
        // the new half; it is capped at the last queued frame.
        alGetSourcei(c.source, AL_SAMPLE_OFFSET, &offset);
        const int64_t target = std::min<int64_t>(oldFrames + offset, c.queuedFrames - 1);
        // A target inside the old blocks means the new ones do not reach that far, and the source
        // then plays on without a jump.
        if (target >= oldFrames)
            alSourcei(c.source, AL_SAMPLE_OFFSET, ALint(target));
        alGetError();
        // After the jump the old blocks count as played, so their buffers come back for the next
        // feed.
        UnqueuePlayed(c);
    }

    // Frees a channel whatever state it is in: silences the source, empties its queue, lets go of
    // a stream and makes the handle stale. The slot keeps its source and buffers for the next
    // sound.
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
        // A source started inside a mixer lock is still waiting in this list; left there,
        // unlockDSP would start it although its channel has ended.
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
                // Turns output frames into frames of the sound: 48000 output frames at 48000 Hz
                // are a second, or 44100 frames of silence for a 44100 Hz sound.
                c.silenceFrames = int64_t((c.startClock - now) * uint64_t(s.frequency) / uint64_t(m_Rate));
            }
            c.hasStartClock = false;
            // Runs while started is still false, so that Feed fills the queue and returns before
            // it looks at the source, which is not playing yet and would be taken for one that ran
            // out.
            Feed(index);
            c.started = true;
        }
        // Inside a mixer lock the source just joins the list that the outermost unlockDSP starts
        // together.
        if (m_LockDepth > 0)
            m_Starting.push_back(c.source);
        else
            alSourcePlay(c.source);
    }

    // Queues blocks of the sound (or of the silence before it) from the
    // channel's position until `count` blocks are queued.
    void QueueFromSound(ChannelSlot& c, SoundSlot& s, int count)
    {
        while (int(c.blocks.size()) < count && !c.freeBuffers.empty() && !c.dataEnded)
        {
            QueuedBlock block;
            // Noted before ReadSound, which may count it down while it fills this block.
            block.loopCount = c.loopCount;
            // Resizing a new vector fills it with zeros, which is already the silence needed in
            // the next branch.
            block.raw.resize(size_t(kBlockFrames) * size_t(s.channels));
            if (c.silenceFrames > 0)
            {
                // 1500 frames of silence become one block of 1024 and one of 476, both with start
                // -1; the sound then begins in a block of its own, exactly on its frame.
                block.frames = long(std::min<int64_t>(c.silenceFrames, kBlockFrames));
                c.silenceFrames -= block.frames;
            }
            else
            {
                block.start = c.position;
                block.frames = ReadSound(c, s, block.raw.data(), kBlockFrames);
                // Nothing read means the end of the sound, and dataEnded keeps later feeds from
                // asking again. A short last block still goes through and is trimmed below.
                if (block.frames <= 0)
                {
                    c.dataEnded = true;
                    break;
                }
            }
            block.raw.resize(size_t(block.frames) * size_t(s.channels));
            QueueBlock(c, s, std::move(block));
        }
    }

    // Queues blocks up to the queue length; ends the channel when its sound
    // has played out.
    void Feed(int index)
    {
        // Runs from the feeder thread or before each mixed chunk, and once from Unpause. It may
        // end the channel, so a caller must not rely on the slot still being used afterwards.
        ChannelSlot& c = m_Channels[size_t(index)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        UnqueuePlayed(c);
        QueueFromSound(c, s, m_QueuedBlocks);
        alGetError();
        if (!c.started || c.paused)
            return;
        ALint state = AL_STOPPED;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        // OpenAL stops a source that reaches the end of its queue. With blocks waiting it merely
        // ran dry and is played again; with none and the data ended, the sound is over. Played
        // buffers were taken off above, so nothing is heard twice.
        if (state != AL_PLAYING && state != AL_PAUSED)
        {
            if (!c.blocks.empty())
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
        // Goes round until the block is full, so one block may hold a sound's end followed by its
        // start and a loop has no gap.
        while (done < frames)
        {
            long got = 0;
            if (s.stream)
                got = s.decoder->Read(out + done * s.channels, frames - done);
            else
            {
                // At the end of the sample this is 0, which leads to the same loop handling below
                // as a stream's empty read.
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
            // Reaching the end twice with nothing read in between means the sound has no frames to
            // give; stopping here prevents an endless round.
            if (!loop || ++rewinds > 1)
                break;
            // A count of 2 goes to 1 and then 0, with a return to the start each time. At 0 the
            // last pass still plays, but its end stops the reading.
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
        if (!c.blocks.empty())
        {
            // The source's offset counts from the oldest queued block, so that block's first frame
            // plus the offset is what is heard.
            int64_t start = c.blocks.front().start;
            // During the silence before a sound there is no frame yet: the next block's start is
            // given if it belongs to the sound, else the position about to be queued.
            frame = start < 0 ? (c.blocks.size() > 1 && c.blocks[1].start >= 0 ? c.blocks[1].start : c.position)
                              : start + offset;
        }
        // A block may run across a loop's end: in a sound of 1000 frames, a start of 900 and an
        // offset of 300 give 1200, which is frame 200. An unknown length is left unwrapped.
        if (s.frames > 0)
            frame %= s.frames;
        return frame;
    }

    float ChainVolume(int group) const
    {
        float v = 1.0f;
        // Multiplies the volumes up to the root: 0.5 in a group under one at 0.8 gives 0.4. The
        // master counts if the chain leads to it.
        for (int g = group; g >= 0; g = m_Groups[size_t(g)].parent)
            v *= m_Groups[size_t(g)].volume;
        return v;
    }
    void ApplyGain(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        float gain = c.mute ? 0.0f : c.volume * ChainVolume(c.group);
        // Rolloff applies to 3D channels and, being held between 0 and 1, can lower the gain but
        // not raise it.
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
        // With the default axes, up (0, 1, 0) and forward (0, 0, 1), this gives (1, 0, 0). Nothing
        // is normalised here, so the listener's axes have to be unit vectors at right angles for a
        // true direction.
        Vec3 right = Cross(up, forward);
        return {Dot(world, right), Dot(world, up), Dot(world, forward)};
    }
    void ApplyDirection(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        const float halfPi = 1.57079633f;
        // Pan is an angle on a half circle in front: -1 is left, 0 ahead, 1 right, and 0.5 gives
        // (0.707, 0, 0.707).
        Vec3 direction2D = {std::sin(c.pan * halfPi), 0.0f, std::cos(c.pan * halfPi)};
        Vec3 direction = direction2D;
        if (c.mode & kMode3D)
        {
            Vec3 local = ListenerLocal(c.position3D - m_ListenerPosition);
            float length = Length(local);
            // A sound at the listener's own place has no direction and is put straight ahead,
            // which also avoids dividing by a length near zero.
            Vec3 direction3D = length > 1e-6f ? local * (1.0f / length) : Vec3{0, 0, 1};
            // The pan level slides from the 2D direction at 0 to the 3D one at 1. Two opposite
            // directions can cancel out, so the length is tested again before it is made 1.
            direction = direction3D * c.panLevel + direction2D * (1.0f - c.panLevel);
            float blended = Length(direction);
            direction = blended > 1e-6f ? direction * (1.0f / blended) : Vec3{0, 0, 1};
        }
        // OpenAL looks down -z.
        alSource3f(c.source, AL_POSITION, direction.x, direction.y, -direction.z);
        // The source sits one unit from the listener, so the radius is a share of that distance: a
        // spread of 180 degrees gives 0.5.
        alSourcef(c.source, AL_SOURCE_RADIUS, (c.mode & kMode3D) ? c.spread / 360.0f : 0.0f);
    }
    void ApplyPitch(int index)
    {
        ChannelSlot& c = m_Channels[size_t(index)];
        SoundSlot& s = *m_Sounds[size_t(c.soundIndex)];
        // A sound of 22050 Hz set to 44100 plays at pitch 2. The sign is dropped, so a negative
        // frequency plays forward at its size.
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
                // Keeps both speeds below that of sound, so the divisor stays at 3.4 or more and
                // the pitch finite and positive.
                float limit = kSpeedOfSound * 0.99f;
                listenerSpeed = std::max(-limit, std::min(limit, listenerSpeed));
                sourceSpeed = std::max(-limit, std::min(limit, sourceSpeed));
                // A source coming nearer at 34 gives 340 / 306 = 1.11, and a listener moving away
                // at 34 gives 306 / 340 = 0.9.
                pitch *= (kSpeedOfSound - listenerSpeed) / (kSpeedOfSound - sourceSpeed);
            }
        }
        // OpenAL wants a pitch above 0, so a frequency of 0 comes out as a source that all but
        // stands still.
        alSourcef(c.source, AL_PITCH, std::max(0.0001f, pitch));
    }
    // Renews the gain, direction and pitch of a channel from its own and the listener's present
    // attributes. It may call out to the rolloff callback, which can call back into the system.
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
        // Modes without a loopback layout of their own are rendered in stereo.
        switch (m_SpeakerMode)
        {
        case kSpeakerModeMono: return ALC_MONO_SOFT;
        case kSpeakerModeQuad: return ALC_QUAD_SOFT;
        case kSpeakerMode5Point1: return ALC_5POINT1_SOFT;
        case kSpeakerMode7Point1: return ALC_7POINT1_SOFT;
        default: return ALC_STEREO_SOFT;
        }
    }

    // The frames the device has mixed since it opened: OpenAL Soft counts
    // them in nanoseconds of output. For the wave driver that is the file's
    // position, however far its writer has fallen behind the wall clock.
    uint64_t DeviceClockFrames()
    {
        if (!alcIsExtensionPresent(m_Device, "ALC_SOFT_device_clock"))
            return 0;
        ALCint64SOFT ns = 0;
        alcGetInteger64vSOFT(m_Device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
        // Nanoseconds to output frames: 500000000 ns at 44100 Hz are 22050.
        return uint64_t(std::llround(double(ns) * m_Rate / 1e9));
    }
    uint64_t Clock()
    {
        // A device's clock comes from OpenAL; the outputs mixed here count the frames they have
        // rendered. That counter is atomic, so getDSPClock can read it without the lock.
        if (m_Output == kOutputAutoDetect)
            return DeviceClockFrames();
        return m_Clock.load();
    }

    void FeedAll()
    {
        // Skips channels that were not started, because their first Feed belongs to Unpause, which
        // works out the silence ahead of the sound. Paused ones are fed, which keeps their queue
        // full.
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used && m_Channels[i].started)
                Feed(int(i));
    }

    static bool IsRenderByCall(int output)
    {
        return output == kOutputRenderByCall || output == kOutputRenderPCM16ByCall;
    }

    // The render call of one of the outputs mixed by call, in its samples.
    template <typename Sample>
    Result RenderByCall(int output, Sample* out, int frames)
    {
        if (!m_Device)
            return kResultNotInitialized;
        // The loopback device renders one sample type, fixed in init. Letting the other call
        // through would have it write samples of the wrong size into the caller's buffer.
        if (m_Output != output)
            return kResultUnsupported;
        if (!out || frames < 0)
            return kResultInvalidParam;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        RenderFrames(out, frames);
        return kResultOK;
    }

    template <typename Sample>
    void RenderFrames(Sample* out, int frames)
    {
        // Small chunks let the queues be refilled in time: a sound that plays at four times the
        // output rate uses up 1024 of its frames in one chunk, a quarter of the four blocks it has
        // queued.
        const int chunk = 256;
        while (frames > 0)
        {
            int n = std::min(frames, chunk);
            FeedAll();
            MixInSteps(out, n);
            KeepOutput(out, n);
            // Moves on after the mixing, so a start scheduled between chunks is measured from the
            // first frame not yet rendered.
            m_Clock += uint64_t(n);
            out += size_t(n) * size_t(m_OutputChannels);
            frames -= n;
        }
        // Sounds that ran out in the last chunk end here and not at the next render call.
        FeedAll();
    }

    // Sets a slot's effect, whose fade starts with the next mix.
    void SetSlotEffect(ALuint slot, ALuint effect)
    {
        // Effects have to be set on slots through this function: it restarts the slot's frame
        // count, and MixInSteps knows of a running fade from that alone.
        alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
        for (SlotFade& fade : m_SlotFades)
            if (fade.slot == slot)
            {
                fade.mixed = 0;
                return;
            }
        m_SlotFades.push_back(SlotFade{slot, 0});
    }
    void ForgetSlotFade(ALuint slot)
    {
        m_SlotFades.erase(std::remove_if(m_SlotFades.begin(), m_SlotFades.end(),
                                         [slot](const SlotFade& fade) { return fade.slot == slot; }),
                          m_SlotFades.end());
    }

    // Mixes `frames` frames into `out` by render calls the library's
    // reverb fade takes (see kReverbFadeFrames).
    template <typename Sample>
    void MixInSteps(Sample* out, int frames)
    {
        while (frames > 0)
        {
            int n = frames;
            // After a render of 3 frames the count is 3, so the next call mixes one frame and
            // reaches 4; then the rest may go in one call. A count of 0, of a multiple of 4 or of
            // the full 128 puts no limit on n.
            for (const SlotFade& fade : m_SlotFades)
                if (fade.mixed < kReverbFadeFrames && fade.mixed % kReverbFadeStep != 0)
                    n = 1;
            alcRenderSamplesSOFT(m_Device, out, n);
            // Capped at the fade's length, so a finished fade stays finished and the count does
            // not grow without end.
            for (SlotFade& fade : m_SlotFades)
                fade.mixed = std::min(kReverbFadeFrames, fade.mixed + n);
            out += size_t(n) * size_t(m_OutputChannels);
            frames -= n;
        }
    }

    // The output's last frames, as floats whatever it renders, for the
    // master group's wave data.
    template <typename Sample>
    void KeepOutput(const Sample* out, int frames)
    {
        const size_t stride = size_t(m_OutputChannels);
        // A first render, or one with another number of output channels, starts an empty ring,
        // since old frames could not be read at the new width.
        if (m_OutputHistory.size() != size_t(kHistoryFrames) * stride)
        {
            m_OutputHistory.assign(size_t(kHistoryFrames) * stride, 0.0f);
            m_OutputWritten = 0;
        }
        for (int f = 0; f < frames; ++f, ++m_OutputWritten)
        {
            float* kept = &m_OutputHistory[size_t(m_OutputWritten % kHistoryFrames) * stride];
            for (size_t c = 0; c < stride; ++c)
                kept[c] = SampleValue(out[size_t(f) * stride + c]);
        }
    }
    static float SampleValue(float sample) { return sample; }
    // -32768 becomes exactly -1, and 32767 just under 1.
    static float SampleValue(int16_t sample) { return float(sample) / 32768.0f; }

    // Both loops read the running flag under the lock: once
    // StopOutputThread has taken the lock after clearing it, no block follows.
    void FeedLoop()
    {
        for (;;)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_Mutex);
                if (!m_Running)
                    return;
                FeedAll();
            }
            // Sleeps outside the lock, which leaves the other threads room to call in. Five
            // milliseconds are a small part of the half second queued on a device.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The no-sound output: mixed in real time and thrown away.
    void DiscardLoop()
    {
        std::vector<float> scratch(size_t(kBlockFrames) * size_t(m_OutputChannels));
        auto next = std::chrono::steady_clock::now();
        // 1024 frames at 44100 Hz take 23219 microseconds, the remainder being cut off.
        const auto period = std::chrono::microseconds(int64_t(kBlockFrames) * 1000000 / m_Rate);
        for (;;)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_Mutex);
                if (!m_Running)
                    return;
                RenderFrames(scratch.data(), kBlockFrames);
            }
            // The time of the next block counts from the planned time and not from now, so a late
            // wake-up is made up for and the delays do not add up.
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    // Deletes in the order OpenAL's references ask for: the sources first, as they hold buffers
    // and sends, then their buffers and filters, then the effect slots and effects. The context is
    // released before it is destroyed and the device goes last. It also serves init when no
    // channel could be made.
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
                alDeleteBuffers(2 * m_QueuedBlocks, c.buffers);
                if (c.directFilter)
                    alDeleteFilters(1, &c.directFilter);
            }
            for (DSPSlot& d : m_DSPs)
                DeleteReverbUnit(d);
            if (m_ZoneSlot)
            {
                alAuxiliaryEffectSloti(m_ZoneSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
                alDeleteAuxiliaryEffectSlots(1, &m_ZoneSlot);
            }
            if (m_ZoneEffect)
                alDeleteEffects(1, &m_ZoneEffect);
            m_ZoneSlot = m_ZoneEffect = 0;
            alGetError();
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_Context);
            m_Context = nullptr;
        }
        m_Channels.clear();
        // The records name slots of the context that is gone; a new context may use the same
        // numbers.
        m_SlotFades.clear();
        if (m_Device)
            alcCloseDevice(m_Device);
        m_Device = nullptr;
    }

    // The way down for both close() and the destructor, and harmless without a device. m_Sounds is
    // not cleared, so sounds outlast a close and can be played after the next init, while groups,
    // units, zones and channels are gone.
    void Shutdown()
    {
        // The worker is joined before the lock is taken: its loop needs the lock to read the flag,
        // so joining with the lock held here would wait for good.
        m_Running = false;
        if (m_Worker.joinable())
            m_Worker.join();
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Channels.size(); ++i)
            if (m_Channels[i].used)
                EndChannel(int(i));
        CloseDevice();
        m_Groups.clear();
        m_DSPs.clear();
        m_Reverbs.clear();
        m_OutputHistory.clear();
        m_OutputWritten = 0;
        m_Starting.clear();
        m_ReportedDisconnect = false;
    }

    std::recursive_mutex m_Mutex;
    // How often lockDSP was called without its unlock. Above 0, Unpause collects sources and does
    // not play them.
    int m_LockDepth = 0;
    bool m_ClockLocked = false;
    uint64_t m_LockedClock = 0;
    // Sources waiting for the outermost unlockDSP. EndChannel takes its own source out again.
    std::vector<ALuint> m_Starting;

    // Doubles as the sign that the system is initialised: calls that need init test it, and
    // settings that must precede init are refused while it is set.
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    const int m_AutoDetectOutput;
    // What is in use now. init overwrites it with the no-sound output when no device opens.
    int m_Output;
    int m_SpeakerMode = kSpeakerModeStereo;
    int m_OutputChannels = 2;
    unsigned m_DSPBufferLength = 0;
    unsigned m_StreamBufferSize = 16384;
    int m_Rate = kDefaultRate;
    // Frames rendered by the outputs mixed here. It is not used for a device, which has a clock of
    // its own.
    std::atomic<uint64_t> m_Clock{0};
    std::atomic<bool> m_Running{false};
    std::thread m_Worker;
    bool m_ReportedDisconnect = false;
    // Blocks a channel keeps queued (each has twice as many buffers).
    int m_QueuedBlocks = kQueuedBlocks;
    // No device was listed or none opened: the no-sound output stands in,
    // and the log says so once.
    bool m_NoDeviceFound = false;
    bool m_ReportedNoDevice = false;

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
    std::vector<DSPSlot> m_DSPs;
    // Raised with each groupAddDSP, so the units in a group sort by when they were added and no
    // two share a number.
    uint64_t m_DSPOrder = 0;
    std::vector<ReverbSlot> m_Reverbs;
    bool m_HasEFX = false;
    ALuint m_ZoneSlot = 0, m_ZoneEffect = 0;
    std::vector<float> m_OutputHistory;
    // A running count like a channel's historyWritten; modulo kHistoryFrames it gives the place in
    // the ring.
    int64_t m_OutputWritten = 0;
    // Each reverb slot's frames mixed since its effect was set, up to the
    // fade's length.
    struct SlotFade
    {
        ALuint slot;
        int mixed;
    };
    std::vector<SlotFade> m_SlotFades;
    // Scratch for QueueBlock, kept as a member so that its memory is reused from block to block.
    std::vector<float> m_Block;
    // Scratch for the users of ChainOf, shared under the lock; its content is good until the next
    // ChainOf.
    std::vector<int> m_Chain;
};
} // namespace

// Holds the registry's lock for the whole round, so no system can be destroyed in the middle of
// it. The systems are taken in turn, each waiting up to its own limit. The threads then end by
// themselves, and the devices stay open until Shutdown.
void OpenALAudioKit::StopOutputThreads()
{
    std::lock_guard<std::mutex> lock(LiveSystemsMutex());
    for (OpenALSystem* system : LiveSystems())
        system->StopOutputThread();
}

// The system belongs to the caller and goes with release(). It opens no device until init, so
// creating one works on a machine without sound hardware.
Result OpenALAudioKit::createSystem(System** system)
{
    if (!system)
        return kResultInvalidParam;
    QuietAudioLibraries();
    *system = new OpenALSystem(m_AutoDetectOutput);
    return kResultOK;
}
