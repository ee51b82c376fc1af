#include "TracingAudioKit.h"

#include <cstdio>

using namespace AudioKit;

namespace
{
std::string F(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", double(v));
    return text;
}

class TracingSystem : public System
{
public:
    TracingSystem(TracingAudioKit& kit, System* real) : m_Kit(kit), m_Real(real) {}

    Result release() override
    {
        Record("release()");
        m_Real->release();
        if (m_Kit.last == this)
            m_Kit.last = nullptr;
        delete this;
        return kResultOK;
    }
    Result setOutput(int output) override
    {
        Record("setOutput(" + std::to_string(output) + ")");
        if (Result r = Fail("setOutput"))
            return r;
        m_OutputSet = true;
        return m_Real->setOutput(output == kOutputAutoDetect ? m_Kit.output : output);
    }
    Result getNumDrivers(int* count) override
    {
        Record("getNumDrivers()");
        if (Result r = Fail("getNumDrivers"))
            return r;
        if (m_Kit.drivers >= 0)
        {
            *count = m_Kit.drivers;
            return kResultOK;
        }
        return m_Real->getNumDrivers(count);
    }
    Result getDriver(int* driver) override
    {
        Record("getDriver()");
        return m_Real->getDriver(driver);
    }
    Result setDriver(int driver) override
    {
        Record("setDriver(" + std::to_string(driver) + ")");
        if (Result r = Fail("setDriver"))
            return r;
        return m_Real->setDriver(driver);
    }
    Result getDriverCaps(int driver, unsigned* caps, int* minFrequency, int* maxFrequency, int* speakerMode) override
    {
        Record("getDriverCaps(" + std::to_string(driver) + ")");
        if (Result r = Fail("getDriverCaps"))
            return r;
        Result r = m_Real->getDriverCaps(driver, caps, minFrequency, maxFrequency, speakerMode);
        if (m_Kit.driverSpeakerMode >= 0 && speakerMode)
            *speakerMode = m_Kit.driverSpeakerMode;
        return r;
    }
    Result setSpeakerMode(int speakerMode) override
    {
        Record("setSpeakerMode(" + std::to_string(speakerMode) + ")");
        if (Result r = Fail("setSpeakerMode"))
            return r;
        return m_Real->setSpeakerMode(speakerMode);
    }
    Result setDSPBufferSize(unsigned bufferLength, int numBuffers) override
    {
        Record("setDSPBufferSize(" + std::to_string(bufferLength) + ", " + std::to_string(numBuffers) + ")");
        if (Result r = Fail("setDSPBufferSize"))
            return r;
        return m_Real->setDSPBufferSize(bufferLength, numBuffers);
    }
    Result setStreamBufferSize(unsigned size, int timeUnit) override
    {
        Record("setStreamBufferSize(" + std::to_string(size) + ", " + std::to_string(timeUnit) + ")");
        if (Result r = Fail("setStreamBufferSize"))
            return r;
        return m_Real->setStreamBufferSize(size, timeUnit);
    }
    Result setCallback(SystemCallback callback) override
    {
        Record("setCallback()");
        if (Result r = Fail("setCallback"))
            return r;
        return m_Real->setCallback(callback);
    }
    Result set3DRolloffCallback(RolloffCallback callback) override
    {
        Record("set3DRolloffCallback()");
        if (Result r = Fail("set3DRolloffCallback"))
            return r;
        return m_Real->set3DRolloffCallback(callback);
    }
    Result init(int maxChannels, unsigned flags, const void* extraDriverData) override
    {
        std::string session = "null";
        if (extraDriverData)
        {
            const SessionSettings* s = static_cast<const SessionSettings*>(extraDriverData);
            session = "{" + std::to_string(s->sessionCategory) + ", " + std::to_string(s->forceSpeakerOutput) + ", " +
                      std::to_string(s->forceMixWithOthers) + "}";
        }
        Record("init(" + std::to_string(maxChannels) + ", " + std::to_string(flags) + ", " + session + ")");
        if (Result r = Fail("init"))
            return r;
        if (!m_OutputSet)
            m_Real->setOutput(m_Kit.output);
        m_OutputSet = false;
        return m_Real->init(maxChannels, flags, extraDriverData);
    }
    Result close() override
    {
        Record("close()");
        return m_Real->close();
    }
    Result update() override
    {
        Record("update()");
        return m_Real->update();
    }
    Result getSoftwareFormat(int* sampleRate, int* channels) override
    {
        return m_Real->getSoftwareFormat(sampleRate, channels);
    }
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) override
    {
        Record("set3DSettings(" + F(dopplerScale) + ", " + F(distanceFactor) + ", " + F(rolloffScale) + ")");
        return m_Real->set3DSettings(dopplerScale, distanceFactor, rolloffScale);
    }
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up) override
    {
        return m_Real->set3DListenerAttributes(listener, position, velocity, forward, up);
    }
    Result getMasterChannelGroup(ChannelGroup* group) override
    {
        Record("getMasterChannelGroup()");
        if (Result r = Fail("getMasterChannelGroup"))
            return r;
        return m_Real->getMasterChannelGroup(group);
    }
    Result createChannelGroup(const char* name, ChannelGroup* group) override
    {
        Record(std::string("createChannelGroup(") + (name ? name : "null") + ")");
        if (Result r = Fail("createChannelGroup"))
            return r;
        return m_Real->createChannelGroup(name, group);
    }
    Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound* sound) override
    {
        char text[96];
        snprintf(text, sizeof text, "createSound(0x%08X, type %d)", mode, info ? info->suggestedsoundtype : -1);
        Record(text);
        if (Result r = Fail("createSound"))
            return r;
        return m_Real->createSound(nameOrData, mode, info, sound);
    }
    Result playSound(int channelIndex, Sound sound, bool paused, Channel* channel) override
    {
        Record("playSound(" + std::to_string(channelIndex) + (paused ? ", paused)" : ")"));
        if (Result r = Fail("playSound"))
            return r;
        return m_Real->playSound(channelIndex, sound, paused, channel);
    }
    Result getDSPClock(unsigned* high, unsigned* low) override
    {
        Record("getDSPClock()");
        if (m_Kit.fakeClock)
        {
            *high = unsigned(m_Kit.clock >> 32);
            *low = unsigned(m_Kit.clock & 0xFFFFFFFFu);
            return kResultOK;
        }
        return m_Real->getDSPClock(high, low);
    }
    Result lockDSP() override
    {
        Record("lockDSP()");
        return m_Real->lockDSP();
    }
    Result unlockDSP() override
    {
        Record("unlockDSP()");
        return m_Real->unlockDSP();
    }
    Result createDSPByType(int type, DSP* dsp) override { return m_Real->createDSPByType(type, dsp); }
    Result createReverb(Reverb* reverb) override { return m_Real->createReverb(reverb); }
    Result getWaveData(float* data, int count, int offset) override { return m_Real->getWaveData(data, count, offset); }
    Result getSpectrum(float* data, int count, int offset, int window) override
    {
        return m_Real->getSpectrum(data, count, offset, window);
    }
    Result renderFrames(float* out, int frames) override { return m_Real->renderFrames(out, frames); }

    Result soundRelease(Sound sound) override
    {
        Record("soundRelease()");
        return m_Real->soundRelease(sound);
    }
    Result soundGetLength(Sound s, unsigned* l, int u) override { return m_Real->soundGetLength(s, l, u); }
    Result soundGetFormat(Sound s, int* t, int* f, int* c, int* b) override { return m_Real->soundGetFormat(s, t, f, c, b); }
    Result soundGetDefaults(Sound s, float* f, float* v, float* p, int* pr) override
    {
        return m_Real->soundGetDefaults(s, f, v, p, pr);
    }
    Result soundSetMode(Sound s, uint32_t m) override { return m_Real->soundSetMode(s, m); }
    Result soundGetMode(Sound s, uint32_t* m) override { return m_Real->soundGetMode(s, m); }

    Result channelStop(Channel c) override
    {
        Record("channelStop()");
        return m_Real->channelStop(c);
    }
    Result channelSetPaused(Channel c, bool p) override
    {
        Record(std::string("channelSetPaused(") + (p ? "true" : "false") + ")");
        return m_Real->channelSetPaused(c, p);
    }
    Result channelGetPaused(Channel c, bool* p) override { return m_Real->channelGetPaused(c, p); }
    Result channelIsPlaying(Channel c, bool* p) override { return m_Real->channelIsPlaying(c, p); }
    Result channelSetVolume(Channel c, float v) override { return m_Real->channelSetVolume(c, v); }
    Result channelGetVolume(Channel c, float* v) override { return m_Real->channelGetVolume(c, v); }
    Result channelSetMute(Channel c, bool m) override { return m_Real->channelSetMute(c, m); }
    Result channelSetFrequency(Channel c, float f) override { return m_Real->channelSetFrequency(c, f); }
    Result channelGetFrequency(Channel c, float* f) override { return m_Real->channelGetFrequency(c, f); }
    Result channelSetPan(Channel c, float p) override { return m_Real->channelSetPan(c, p); }
    Result channelSetPriority(Channel c, int p) override { return m_Real->channelSetPriority(c, p); }
    Result channelSetMode(Channel c, uint32_t m) override { return m_Real->channelSetMode(c, m); }
    Result channelSetLoopCount(Channel c, int n) override { return m_Real->channelSetLoopCount(c, n); }
    Result channelSetPosition(Channel c, unsigned p, int u) override { return m_Real->channelSetPosition(c, p, u); }
    Result channelGetPosition(Channel c, unsigned* p, int u) override { return m_Real->channelGetPosition(c, p, u); }
    Result channelSetChannelGroup(Channel c, ChannelGroup g) override { return m_Real->channelSetChannelGroup(c, g); }
    Result channelSetUserData(Channel c, void* u) override { return m_Real->channelSetUserData(c, u); }
    Result channelGetUserData(Channel c, void** u) override { return m_Real->channelGetUserData(c, u); }
    Result channelGetCurrentSound(Channel c, Sound* s) override { return m_Real->channelGetCurrentSound(c, s); }
    Result channelSet3DAttributes(Channel c, const Vector* p, const Vector* v) override
    {
        return m_Real->channelSet3DAttributes(c, p, v);
    }
    Result channelSet3DMinMaxDistance(Channel c, float a, float b) override
    {
        return m_Real->channelSet3DMinMaxDistance(c, a, b);
    }
    Result channelSet3DPanLevel(Channel c, float l) override { return m_Real->channelSet3DPanLevel(c, l); }
    Result channelSet3DSpread(Channel c, float a) override { return m_Real->channelSet3DSpread(c, a); }
    Result channelSet3DDopplerLevel(Channel c, float l) override { return m_Real->channelSet3DDopplerLevel(c, l); }
    Result channelSetDelay(Channel c, int type, unsigned high, unsigned low) override
    {
        char text[80];
        snprintf(text, sizeof text, "channelSetDelay(%d, 0x%X, 0x%X)", type, high, low);
        Record(text);
        return m_Real->channelSetDelay(c, type, high, low);
    }

    Result groupRelease(ChannelGroup g) override
    {
        Record("groupRelease()");
        return m_Real->groupRelease(g);
    }
    Result groupAddGroup(ChannelGroup p, ChannelGroup c) override
    {
        Record("groupAddGroup()");
        return m_Real->groupAddGroup(p, c);
    }
    Result groupSetVolume(ChannelGroup g, float v) override
    {
        Record("groupSetVolume(" + F(v) + ")");
        return m_Real->groupSetVolume(g, v);
    }
    Result groupGetVolume(ChannelGroup g, float* v) override { return m_Real->groupGetVolume(g, v); }

private:
    void Record(const std::string& call) { m_Kit.calls.push_back(call); }
    Result Fail(const std::string& name)
    {
        auto it = m_Kit.failures.find(name);
        return it == m_Kit.failures.end() ? kResultOK : it->second;
    }

    TracingAudioKit& m_Kit;
    System* m_Real;
    bool m_OutputSet = false;
};
} // namespace

Result TracingAudioKit::createSystem(System** system)
{
    calls.push_back("createSystem()");
    auto it = failures.find("createSystem");
    if (it != failures.end())
        return it->second;
    System* realSystem = nullptr;
    Result r = real.createSystem(&realSystem);
    if (r != kResultOK)
        return r;
    last = new TracingSystem(*this, realSystem);
    *system = last;
    return kResultOK;
}

std::vector<std::string> TracingAudioKit::Calls(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const std::string& prefix : prefixes)
            if (call.compare(0, prefix.size(), prefix) == 0)
            {
                out.push_back(call);
                break;
            }
    return out;
}
