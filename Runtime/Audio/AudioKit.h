#pragma once
// The audio kit as the engine sees it: a system object that mixes channels
// into an output, sounds decoded from bytes, channels that play one sound
// each, and a tree of channel groups whose volumes multiply down to their
// channels. Platform/Audio implements it over OpenAL Soft; the player
// installs that kit at start-up. Without an installed kit the audio manager
// starts nothing.
//
// Sounds, channels and groups are handles: a slot index and a generation.
// A handle whose slot was freed or reused (an ended channel, a released
// sound) answers kResultInvalidHandle. Every call of the system answers a
// result code; 0 is success.
//
// Threads: the system's calls are made from the main thread, except
// createSound, which is also safe on the loading thread. The rolloff and
// device callbacks run only inside calls made on the main thread (update,
// playSound and the channel calls that change 3D state). The file callbacks
// run on the kit's feeder thread for streams.

#include <cstddef>
#include <cstdint>

namespace AudioKit
{
typedef int Result;

// Result codes. The numbers the engine relies on are fixed; the rest are ours.
enum : int
{
    kResultOK = 0,
    kResultUnsupported = 1,        // the call or the effect is not available in this kit
    kResultOutputInit = 2,         // the output device could not be opened
    kResultNotInitialized = 3,     // the system was not initialised (or was closed)
    kResultAlreadyInitialized = 4, // init on an initialised system
    kResultOutOfMemory = 5,
    kResultNoFreeChannel = 6,      // every channel is busy with a more important sound
    kResultFileNotFound = 7,
    kResultFileBad = 8,            // the file could not be read
    kResultOutputFailed = 9,       // the output device stopped answering
    kResultFileCouldNotSeek = 20,
    kResultFileEOF = 22,
    kResultFormat = 25,
    kResultInvalidHandle = 36,
    kResultInvalidParam = 37,
    kResultNotReady = 56,
};

// The text of a result: "No errors." for 0, "Unknown error." outside 1-97.
const char* ResultString(Result result);

// Mode bits of a sound and of a channel.
enum : uint32_t
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    // Ours: a stream whose frames the creation's PCM read callback supplies.
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeMPEGSearch = 0x8000,
    kModeIgnoreTags = 0x02000000,
    kMode3DCustomRolloff = 0x04000000,
};

// Sound types (the suggested type of a creation, and what getFormat answers).
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeAIFF = 2,
    kSoundTypeCDDA = 3,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
    kSoundTypeXMA = 22,
    kSoundTypeAudioQueue = 24, // the device's own MPEG decoder
};

enum SoundFormat : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCM24 = 3,
    kSoundFormatPCM32 = 4,
    kSoundFormatPCMFloat = 5,
};

// Speaker modes.
enum : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModePrologic = 7,
};

// Outputs of setOutput.
enum : int
{
    kOutputAutoDetect = 0,
    kOutputNoSound = 2,
    // Ours: no device; the mix is made only when renderFrames is called.
    kOutputRenderByCall = 90,
    // Ours: likewise, made only when renderPCM16Frames is called, as 16-bit
    // stereo at 44100 Hz whatever the speaker mode: what a sound file holds.
    // Its DSP clock counts the frames rendered, on across a close and init.
    kOutputRenderPCM16ByCall = 91,
};

// Channel indices of playSound.
enum : int
{
    kChannelFree = -1,  // a free channel, else the least important one
    kChannelReuse = -2, // the slot of the handle passed in
};

enum : int
{
    kTimeUnitMilliseconds = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
};

enum : int
{
    kDelayTypeEndMilliseconds = 0,
    kDelayTypeDSPClockStart = 1,
    kDelayTypeDSPClockEnd = 2,
};

struct Sound
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(Sound o) const { return id == o.id; }
    bool operator!=(Sound o) const { return id != o.id; }
};

struct Channel
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(Channel o) const { return id == o.id; }
    bool operator!=(Channel o) const { return id != o.id; }
};

struct ChannelGroup
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(ChannelGroup o) const { return id == o.id; }
    bool operator!=(ChannelGroup o) const { return id != o.id; }
};

// A DSP unit of one of the types below; it processes the channels of the
// group it was added to (and of that group's children) until removed.
struct DSP
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(DSP o) const { return id == o.id; }
    bool operator!=(DSP o) const { return id != o.id; }
};
// A 3D reverb: heard by every 3D channel while the listener is within its
// maximum distance.
struct Reverb
{
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(Reverb o) const { return id == o.id; }
    bool operator!=(Reverb o) const { return id != o.id; }
};

// DSP types of createDSPByType and their float parameters (by index).
enum DSPType : int
{
    kDSPTypeLowPass = 3,    // 0 cutoff Hz [10, 22000] (5000), 1 resonance Q [1, 10] (1)
    kDSPTypeHighPass = 5,   // 0 cutoff Hz [10, 22000] (5000), 1 resonance Q [1, 10] (1)
    kDSPTypeEcho = 6,       // 0 delay ms [10, 5000] (500), 1 decay ratio [0, 1] (0.5),
                            // 2 channels (0, unused), 3 dry mix [0, 1] (1), 4 wet mix [0, 1] (1)
    kDSPTypeDistortion = 8, // 0 level [0, 1] (0.5)
    kDSPTypeChorus = 12,    // 0 dry mix (0.5), 1-3 wet mixes of the three taps (0.5), 4 delay ms
                            // [0.1, 100] (40), 5 rate Hz [0, 20] (0.8), 6 depth [0, 1] (0.03),
                            // 7 feedback [0, 1] (0)
    kDSPTypeSFXReverb = 18, // 0 dry level mB, 1 room mB, 2 room HF mB, 3 room rolloff, 4 decay
                            // time s, 5 decay HF ratio, 6 reflections mB, 7 reflections delay s,
                            // 8 reverb mB, 9 reverb delay s, 10 diffusion %, 11 density %,
                            // 12 HF reference Hz, 13 room LF mB, 14 LF reference Hz
};

// Windows of the spectrum calls.
enum : int
{
    kWindowRectangle = 0,
    kWindowTriangle = 1,
    kWindowHamming = 2,
    kWindowHanning = 3,
    kWindowBlackman = 4,
    kWindowBlackmanHarris = 5,
};

// A reverb character (levels in millibels, times in seconds).
struct ReverbProperties
{
    int instance = 0;
    int environment = 0;
    float environmentSize = 7.5f;
    float environmentDiffusion = 1.0f;
    int room = -1000;
    int roomHF = -100;
    int roomLF = 0;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    float decayLFRatio = 1.0f;
    int reflections = -2602;
    float reflectionsDelay = 0.007f;
    float reflectionsPan[3] = {0, 0, 0};
    int reverb = 200;
    float reverbDelay = 0.011f;
    float reverbPan[3] = {0, 0, 0};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionHF = -5.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    float diffusion = 100.0f;
    float density = 100.0f;
    unsigned flags = 63;
};

struct Vector
{
    float x = 0, y = 0, z = 0;
};

// The four file callbacks of a creation: the name passed to createSound is
// handed to open, the handle and user data it returns to the other three.
typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned position, void* userData);
// Fills out with up to `frames` interleaved float frames of a user stream
// (numchannels floats each) and says how many it wrote; 0 written ends the
// stream. Runs on the kit's feeder thread.
typedef Result (*PCMReadCallback)(void* userData, float* out, int frames, int* framesWritten);

struct CreateSoundInfo
{
    int cbsize = sizeof(CreateSoundInfo);
    unsigned length = 0;     // bytes of the memory block or file window (0: to the end of a file)
    unsigned fileoffset = 0; // where the window starts in the file
    int numchannels = 0;     // hints; what the decoder reads overrides them
    int defaultfrequency = 0;
    int format = kSoundFormatNone;
    unsigned decodebuffersize = 0;
    int suggestedsoundtype = kSoundTypeUnknown;
    FileOpenCallback useropen = nullptr;
    FileCloseCallback userclose = nullptr;
    FileReadCallback userread = nullptr;
    FileSeekCallback userseek = nullptr;
    void* userdata = nullptr;
    const unsigned* audioqueuepolicy = nullptr; // 0: device decoder first, 1: software only
    // kModeOpenUser: the frames' source; numchannels (1 or 2) and
    // defaultfrequency give their layout and rate.
    PCMReadCallback pcmreadcallback = nullptr;
};

// The attenuation (0 silent, 1 full; clamped by the kit) of a 3D channel at
// a distance from the listener.
typedef float (*RolloffCallback)(Channel channel, float distance);
// Device events; type 0 is "the list of devices changed".
typedef Result (*SystemCallback)(int type);

// The session settings handed to init as the extra driver data. Ignored on
// this platform.
struct SessionSettings
{
    uint32_t sessionCategory = 0;
    uint8_t forceSpeakerOutput = 0;
    uint8_t forceMixWithOthers = 0;
};

enum : unsigned
{
    kCapsOutputStereo = 0x100,
};

class System
{
public:
    virtual ~System() {}

    // System.
    virtual Result release() = 0;
    virtual Result setOutput(int output) = 0;
    // The output in use: once init has run, kOutputNoSound when no device
    // could be opened for the auto-detected one.
    virtual Result getOutput(int* output) = 0;
    virtual Result getNumDrivers(int* count) = 0;
    virtual Result getDriver(int* driver) = 0;
    virtual Result setDriver(int driver) = 0;
    virtual Result getDriverCaps(int driver, unsigned* caps, int* minFrequency, int* maxFrequency, int* speakerMode) = 0;
    virtual Result setSpeakerMode(int speakerMode) = 0;
    virtual Result setDSPBufferSize(unsigned bufferLength, int numBuffers) = 0;
    virtual Result setStreamBufferSize(unsigned size, int timeUnit) = 0;
    virtual Result setCallback(SystemCallback callback) = 0;
    virtual Result set3DRolloffCallback(RolloffCallback callback) = 0;
    virtual Result init(int maxChannels, unsigned flags, const void* extraDriverData) = 0;
    virtual Result close() = 0;
    virtual Result update() = 0;
    virtual Result getSoftwareFormat(int* sampleRate, int* channels) = 0;
    virtual Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) = 0;
    virtual Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                           const Vector* forward, const Vector* up) = 0;
    virtual Result getMasterChannelGroup(ChannelGroup* group) = 0;
    virtual Result createChannelGroup(const char* name, ChannelGroup* group) = 0;
    virtual Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound* sound) = 0;
    virtual Result playSound(int channelIndex, Sound sound, bool paused, Channel* channel) = 0;
    virtual Result getDSPClock(unsigned* high, unsigned* low) = 0;
    virtual Result lockDSP() = 0;
    virtual Result unlockDSP() = 0;
    virtual Result createDSPByType(int type, DSP* dsp) = 0;
    virtual Result createReverb(Reverb* reverb) = 0;
    // Render-by-call output only: mixes this many frames (interleaved stereo
    // floats) into out. Other outputs answer kResultUnsupported.
    virtual Result renderFrames(float* out, int frames) = 0;
    // The 16-bit output only: mixes this many frames (interleaved left,
    // right) into out. Other outputs answer kResultUnsupported.
    virtual Result renderPCM16Frames(int16_t* out, int frames) = 0;

    // Sound.
    virtual Result soundRelease(Sound sound) = 0;
    virtual Result soundGetLength(Sound sound, unsigned* length, int timeUnit) = 0;
    virtual Result soundGetFormat(Sound sound, int* type, int* format, int* channels, int* bits) = 0;
    virtual Result soundGetDefaults(Sound sound, float* frequency, float* volume, float* pan, int* priority) = 0;
    virtual Result soundSetMode(Sound sound, uint32_t mode) = 0;
    virtual Result soundGetMode(Sound sound, uint32_t* mode) = 0;

    // Channel.
    virtual Result channelStop(Channel channel) = 0;
    virtual Result channelSetPaused(Channel channel, bool paused) = 0;
    virtual Result channelGetPaused(Channel channel, bool* paused) = 0;
    virtual Result channelIsPlaying(Channel channel, bool* playing) = 0;
    virtual Result channelSetVolume(Channel channel, float volume) = 0;
    virtual Result channelGetVolume(Channel channel, float* volume) = 0;
    virtual Result channelSetMute(Channel channel, bool mute) = 0;
    virtual Result channelSetFrequency(Channel channel, float frequency) = 0;
    virtual Result channelGetFrequency(Channel channel, float* frequency) = 0;
    virtual Result channelSetPan(Channel channel, float pan) = 0;
    virtual Result channelSetPriority(Channel channel, int priority) = 0;
    virtual Result channelSetMode(Channel channel, uint32_t mode) = 0;
    virtual Result channelSetLoopCount(Channel channel, int count) = 0;
    virtual Result channelSetPosition(Channel channel, unsigned position, int timeUnit) = 0;
    virtual Result channelGetPosition(Channel channel, unsigned* position, int timeUnit) = 0;
    virtual Result channelSetChannelGroup(Channel channel, ChannelGroup group) = 0;
    virtual Result channelSetUserData(Channel channel, void* userData) = 0;
    virtual Result channelGetUserData(Channel channel, void** userData) = 0;
    virtual Result channelGetCurrentSound(Channel channel, Sound* sound) = 0;
    virtual Result channelSet3DAttributes(Channel channel, const Vector* position, const Vector* velocity) = 0;
    virtual Result channelSet3DMinMaxDistance(Channel channel, float minDistance, float maxDistance) = 0;
    virtual Result channelSet3DPanLevel(Channel channel, float level) = 0;
    virtual Result channelSet3DSpread(Channel channel, float angle) = 0;
    virtual Result channelSet3DDopplerLevel(Channel channel, float level) = 0;
    virtual Result channelSetDelay(Channel channel, int delayType, unsigned high, unsigned low) = 0;
    virtual Result channelGetPan(Channel channel, float* pan) = 0;
    virtual Result channelGetMute(Channel channel, bool* mute) = 0;
    virtual Result channelGetPriority(Channel channel, int* priority) = 0;
    virtual Result channelGet3DMinMaxDistance(Channel channel, float* minDistance, float* maxDistance) = 0;
    virtual Result channelGet3DDopplerLevel(Channel channel, float* level) = 0;
    virtual Result channelSet3DConeSettings(Channel channel, float insideAngle, float outsideAngle,
                                            float outsideVolume) = 0;
    virtual Result channelGet3DConeSettings(Channel channel, float* insideAngle, float* outsideAngle,
                                            float* outsideVolume) = 0;
    virtual Result channelSet3DConeOrientation(Channel channel, const Vector* orientation) = 0;
    // The channel's processed samples at its play position (count values of
    // one of its sound's channels), and their spectrum: count is a power of
    // two from 64 to 8192, the values cover 0 Hz to half the channel's rate.
    virtual Result channelGetWaveData(Channel channel, float* data, int count, int channelOffset) = 0;
    virtual Result channelGetSpectrum(Channel channel, float* data, int count, int channelOffset,
                                      int windowType) = 0;

    // Channel group.
    virtual Result groupRelease(ChannelGroup group) = 0;
    virtual Result groupAddGroup(ChannelGroup parent, ChannelGroup child) = 0;
    virtual Result groupSetVolume(ChannelGroup group, float volume) = 0;
    virtual Result groupGetVolume(ChannelGroup group, float* volume) = 0;
    // Appends the unit to the group's chain (it leaves any other place first).
    virtual Result groupAddDSP(ChannelGroup group, DSP dsp) = 0;
    // The group's mix (its channels and those of its child groups) as the
    // channel calls above; the master group's is the output.
    virtual Result groupGetWaveData(ChannelGroup group, float* data, int count, int channelOffset) = 0;
    virtual Result groupGetSpectrum(ChannelGroup group, float* data, int count, int channelOffset,
                                    int windowType) = 0;

    // DSP unit.
    virtual Result dspRelease(DSP dsp) = 0;
    // Takes the unit out of the chain it is in (success when in none).
    virtual Result dspRemove(DSP dsp) = 0;
    virtual Result dspSetBypass(DSP dsp, bool bypass) = 0;
    virtual Result dspGetBypass(DSP dsp, bool* bypass) = 0;
    virtual Result dspSetParameter(DSP dsp, int index, float value) = 0;
    virtual Result dspGetParameter(DSP dsp, int index, float* value) = 0;

    // 3D reverb.
    virtual Result reverbRelease(Reverb reverb) = 0;
    virtual Result reverbSet3DAttributes(Reverb reverb, const Vector* position, float minDistance,
                                         float maxDistance) = 0;
    virtual Result reverbSetProperties(Reverb reverb, const ReverbProperties* properties) = 0;
    virtual Result reverbGetProperties(Reverb reverb, ReverbProperties* properties) = 0;
    virtual Result reverbSetActive(Reverb reverb, bool active) = 0;
};

// Makes systems. The real one lives in Platform/Audio.
class Kit
{
public:
    virtual ~Kit() {}
    virtual Result createSystem(System** system) = 0;
};

} // namespace AudioKit

// The kit the audio manager creates its system with; null when none is installed.
void InstallAudioKit(AudioKit::Kit* kit);
AudioKit::Kit* GetAudioKit();
