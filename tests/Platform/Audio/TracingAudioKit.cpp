/*
 * Wraps a real audio system so that tests can read back the calls made to it and bend some of its
 * answers. createSystem makes the real system, then hands out a TracingSystem that forwards to it.
 * A recorded call first adds its text to the kit's calls, then may be cut short by an entry in
 * failures, and otherwise goes on to the real system. The wrapper holds a reference to the kit, so
 * the systems of one kit share the record, the handle lists and the faked answers, and the kit
 * must outlive them. Tests set those fakes before the call they should affect.
 */
#include "TracingAudioKit.h"

#include <algorithm>
#include <cstdio>

using namespace AudioKit;

namespace
{
// Keeps up to six significant digits and drops trailing zeros, so 1.0f gives "1", 0.1f gives "0.1"
// and 1000000 gives "1e+06". Expected strings in tests must use this form, and two floats that
// differ only beyond the sixth digit record the same text.
std::string F(float v)
{
    char text[32];
    snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// A null pointer is recorded as "null", so a test can tell an omitted vector from a zero one,
// which gives "(0, 0, 0)".
std::string V(const Vector* v)
{
    return v ? "(" + F(v->x) + ", " + F(v->y) + ", " + F(v->z) + ")" : std::string("null");
}

// Puts the whole preset on one line, so a single string comparison covers it. The arguments must
// stay in the order of the labels: echo and mod each take two values, time and then depth.
std::string ReverbText(const ReverbProperties& p)
{
    char text[512];
    snprintf(text, sizeof text,
             "env %d, size %g, envdiff %g, room %d, roomHF %d, roomLF %d, decay %g, decayHF %g, decayLF %g, "
             "reflections %d, reflDelay %g, reverb %d, revDelay %g, echo %g %g, mod %g %g, air %g, HF %g, LF %g, "
             "rolloff %g, diffusion %g, density %g, flags %u",
             p.environment, double(p.environmentSize), double(p.environmentDiffusion), p.room, p.roomHF, p.roomLF,
             double(p.decayTime), double(p.decayHFRatio), double(p.decayLFRatio), p.reflections,
             double(p.reflectionsDelay), p.reverb, double(p.reverbDelay), double(p.echoTime), double(p.echoDepth),
             double(p.modulationTime), double(p.modulationDepth), double(p.airAbsorptionHF), double(p.hfReference),
             double(p.lfReference), double(p.roomRolloffFactor), double(p.diffusion), double(p.density), p.flags);
    return text;
}

// An injected failure returns before the real system is touched, so out parameters keep what the
// caller put there. Values faked through answers or driverSpeakerMode work the other way round:
// the real call runs first and its output is then overwritten.
class TracingSystem : public System
{
public:
    TracingSystem(TracingAudioKit& kit, System* real) : m_Kit(kit), m_Real(real) {}

    // Ends both objects: the real system through its own release, the wrapper by deleting itself.
    // The caller must not use the pointer afterwards.
    Result release() override
    {
        Record("release()");
        m_Real->release();
        // Cleared only when this is the newest system, so releasing an older one leaves last
        // pointing at the system that is still alive.
        if (m_Kit.last == this)
            m_Kit.last = nullptr;
        delete this;
        return kResultOK;
    }
    // The record shows the output the caller asked for, not the one put in its place. Only
    // kOutputAutoDetect is swapped for the kit's output; any other value is passed on unchanged.
    Result setOutput(int output) override
    {
        Record("setOutput(" + std::to_string(output) + ")");
        if (Result r = Fail("setOutput"))
            return r;
        // Tells init that the caller has made a choice. It is set before the real call, so init
        // leaves the output alone even if the real system refuses this one.
        m_OutputSet = true;
        return m_Real->setOutput(output == kOutputAutoDetect ? m_Kit.output : output);
    }
    Result getOutput(int* output) override
    {
        Record("getOutput()");
        return m_Real->getOutput(output);
    }
    Result getNumDrivers(int* count) override
    {
        Record("getNumDrivers()");
        if (Result r = Fail("getNumDrivers"))
            return r;
        // Zero is a real answer here, the machine without a driver; only a negative value asks the
        // real system.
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
        // The real call fills the caps and frequencies, so only the speaker mode is replaced
        // below. The returned result stays the real one, even when the mode was faked.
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
    // Records the session as its three fields, for example "init(32, 0, {1, 0, 1})", or as "null"
    // when there is no driver data.
    Result init(int maxChannels, unsigned flags, const void* extraDriverData) override
    {
        std::string session = "null";
        if (extraDriverData)
        {
            // The pointer carries no type, so a caller that passes anything other than
            // SessionSettings here would have the wrong memory read.
            const SessionSettings* s = static_cast<const SessionSettings*>(extraDriverData);
            session = "{" + std::to_string(s->sessionCategory) + ", " + std::to_string(s->forceSpeakerOutput) + ", " +
                      std::to_string(s->forceMixWithOthers) + "}";
        }
        Record("init(" + std::to_string(maxChannels) + ", " + std::to_string(flags) + ", " + session + ")");
        if (Result r = Fail("init"))
            return r;
        // Without a setOutput since the last init, the kit's output is chosen here. This goes
        // straight to the real system, so calls shows no setOutput that the engine did not make.
        if (!m_OutputSet)
            m_Real->setOutput(m_Kit.output);
        // The choice counts for one init only. An injected init failure returns above this line,
        // so a retry still honours the earlier setOutput.
        m_OutputSet = false;
        return m_Real->init(maxChannels, flags, extraDriverData);
    }
    Result close() override
    {
        Record("close()");
        return m_Real->close();
    }
    // Every update adds an entry, so a long run fills the record with them; Calls picks out the
    // entries a test wants.
    Result update() override
    {
        Record("update()");
        return m_Real->update();
    }
    // Neither recorded nor open to an injected failure, so asking for the format does not disturb
    // an expected list of calls.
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
        Record("set3DListenerAttributes(" + std::to_string(listener) + ", " + V(position) + ", " + V(velocity) + ", " +
               V(forward) + ", " + V(up) + ")");
        return m_Real->set3DListenerAttributes(listener, position, velocity, forward, up);
    }
    // The master group gets its number when it is first asked for, not when the system is made. If
    // one group was created before that, it is g0 and the master is g1.
    Result getMasterChannelGroup(ChannelGroup* group) override
    {
        Record("getMasterChannelGroup()");
        if (Result r = Fail("getMasterChannelGroup"))
            return r;
        Result r = m_Real->getMasterChannelGroup(group);
        // Asking again can give the same handle, so it is added only when new; a second entry
        // would shift the numbers of groups made later.
        if (r == kResultOK && std::find(m_Kit.groups.begin(), m_Kit.groups.end(), group->id) == m_Kit.groups.end())
            m_Kit.groups.push_back(group->id);
        return r;
    }
    // The id joins the list only on success, so a failed creation uses up no number.
    Result createChannelGroup(const char* name, ChannelGroup* group) override
    {
        // The std::string comes first because two character pointers cannot be added, and a null
        // name must not reach it.
        Record(std::string("createChannelGroup(") + (name ? name : "null") + ")");
        if (Result r = Fail("createChannelGroup"))
            return r;
        Result r = m_Real->createChannelGroup(name, group);
        if (r == kResultOK)
            m_Kit.groups.push_back(group->id);
        return r;
    }
    Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundInfo* info, Sound* sound) override
    {
        char text[96];
        // The mode is padded to eight hex digits, and a call without info records type -1, as in
        // "createSound(0x00000002, type -1)". The name or data is left out, so the text does not
        // tell sounds apart by source.
        snprintf(text, sizeof text, "createSound(0x%08X, type %d)", mode, info ? info->suggestedsoundtype : -1);
        Record(text);
        if (Result r = Fail("createSound"))
            return r;
        return m_Real->createSound(nameOrData, mode, info, sound);
    }
    Result playSound(int channelIndex, Sound sound, bool paused, Channel* channel) override
    {
        // A start in the paused state shows in the text: "playSound(3, paused)" against
        // "playSound(3)".
        Record("playSound(" + std::to_string(channelIndex) + (paused ? ", paused)" : ")"));
        if (Result r = Fail("playSound"))
            return r;
        return m_Real->playSound(channelIndex, sound, paused, channel);
    }
    Result getDSPClock(unsigned* high, unsigned* low) override
    {
        Record("getDSPClock()");
        // Splits the 64-bit clock into two 32-bit halves: 0x100000002 gives high 1 and low 2. The
        // clock stands still until the test changes it, which makes computed start times
        // repeatable.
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
    Result createDSPByType(int type, DSP* dsp) override
    {
        Record("createDSPByType(" + std::to_string(type) + ")");
        if (Result r = Fail("createDSPByType"))
            return r;
        Result r = m_Real->createDSPByType(type, dsp);
        // Units are numbered by successful creation, whatever their type: the first one made is
        // d0, the second d1.
        if (r == kResultOK)
            m_Kit.dsps.push_back(dsp->id);
        return r;
    }
    Result createReverb(Reverb* reverb) override
    {
        Record("createReverb()");
        if (Result r = Fail("createReverb"))
            return r;
        return m_Real->createReverb(reverb);
    }
    // Rendering is left out of the record, so a test can pull audio between two engine calls
    // without changing the expected list.
    Result renderFrames(float* out, int frames) override { return m_Real->renderFrames(out, frames); }
    Result renderPCM16Frames(int16_t* out, int frames) override { return m_Real->renderPCM16Frames(out, frames); }

    Result soundRelease(Sound sound) override
    {
        Record("soundRelease()");
        return m_Real->soundRelease(sound);
    }
    // Queries and mode changes on a sound pass straight through; of the sound calls taking a
    // handle, only soundRelease leaves an entry.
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
    Result channelSetVolume(Channel c, float v) override
    {
        Record("channelSetVolume(" + F(v) + ")");
        return m_Real->channelSetVolume(c, v);
    }
    Result channelGetVolume(Channel c, float* v) override { return m_Real->channelGetVolume(c, v); }
    Result channelSetMute(Channel c, bool m) override
    {
        Record("channelSetMute(" + std::string(m ? "true" : "false") + ")");
        return m_Real->channelSetMute(c, m);
    }
    Result channelSetFrequency(Channel c, float f) override
    {
        Record("channelSetFrequency(" + F(f) + ")");
        return m_Real->channelSetFrequency(c, f);
    }
    Result channelGetFrequency(Channel c, float* f) override { return m_Real->channelGetFrequency(c, f); }
    Result channelSetPan(Channel c, float p) override
    {
        Record("channelSetPan(" + F(p) + ")");
        return m_Real->channelSetPan(c, p);
    }
    Result channelSetPriority(Channel c, int p) override
    {
        Record("channelSetPriority(" + std::to_string(p) + ")");
        return m_Real->channelSetPriority(c, p);
    }
    Result channelSetMode(Channel c, uint32_t m) override
    {
        // Written in decimal, unlike the hex mode of createSound: 0x10 appears here as
        // "channelSetMode(16)".
        Record("channelSetMode(" + std::to_string(m) + ")");
        return m_Real->channelSetMode(c, m);
    }
    // These setters leave no entry, so a test has to check loop count and position through the
    // real channel's state and not through calls.
    Result channelSetLoopCount(Channel c, int n) override { return m_Real->channelSetLoopCount(c, n); }
    Result channelSetPosition(Channel c, unsigned p, int u) override { return m_Real->channelSetPosition(c, p, u); }
    Result channelGetPosition(Channel c, unsigned* p, int u) override { return m_Real->channelGetPosition(c, p, u); }
    Result channelSetChannelGroup(Channel c, ChannelGroup g) override
    {
        // The group is written by its number and not its raw id, which keeps the expected text
        // independent of how the real system hands out ids.
        Record("channelSetChannelGroup(" + GroupName(g) + ")");
        return m_Real->channelSetChannelGroup(c, g);
    }
    Result channelSetUserData(Channel c, void* u) override { return m_Real->channelSetUserData(c, u); }
    Result channelGetUserData(Channel c, void** u) override { return m_Real->channelGetUserData(c, u); }
    Result channelGetCurrentSound(Channel c, Sound* s) override { return m_Real->channelGetCurrentSound(c, s); }
    Result channelSet3DAttributes(Channel c, const Vector* p, const Vector* v) override
    {
        Record("channelSet3DAttributes(" + V(p) + ", " + V(v) + ")");
        return m_Real->channelSet3DAttributes(c, p, v);
    }
    Result channelSet3DMinMaxDistance(Channel c, float a, float b) override
    {
        Record("channelSet3DMinMaxDistance(" + F(a) + ", " + F(b) + ")");
        return m_Real->channelSet3DMinMaxDistance(c, a, b);
    }
    Result channelSet3DPanLevel(Channel c, float l) override
    {
        Record("channelSet3DPanLevel(" + F(l) + ")");
        return m_Real->channelSet3DPanLevel(c, l);
    }
    Result channelSet3DSpread(Channel c, float a) override
    {
        Record("channelSet3DSpread(" + F(a) + ")");
        return m_Real->channelSet3DSpread(c, a);
    }
    Result channelSet3DDopplerLevel(Channel c, float l) override
    {
        Record("channelSet3DDopplerLevel(" + F(l) + ")");
        return m_Real->channelSet3DDopplerLevel(c, l);
    }
    // Both halves are in hex without padding, so high 1 and low 16 end in "0x1, 0x10)".
    Result channelSetDelay(Channel c, int type, unsigned high, unsigned low) override
    {
        char text[80];
        snprintf(text, sizeof text, "channelSetDelay(%d, 0x%X, 0x%X)", type, high, low);
        Record(text);
        return m_Real->channelSetDelay(c, type, high, low);
    }

    // The id stays in the kit's list after the release, so the names of the other groups do not
    // move.
    Result groupRelease(ChannelGroup g) override
    {
        Record("groupRelease()");
        return m_Real->groupRelease(g);
    }
    // Records no names: a test sees that groups were joined, but not which ones.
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
    // The real getter runs while the arguments are evaluated, so it has filled v before Answer
    // overwrites it.
    Result channelGetPan(Channel c, float* v) override { return Answer("channelGetPan", m_Real->channelGetPan(c, v), v); }
    Result channelGetMute(Channel c, bool* v) override { return m_Real->channelGetMute(c, v); }
    Result channelGetPriority(Channel c, int* v) override
    {
        Result r = m_Real->channelGetPriority(c, v);
        auto it = m_Kit.answers.find("channelGetPriority");
        // The faked value is a float and loses its fraction here: 128.9 becomes 128. A null v is
        // left alone.
        if (it != m_Kit.answers.end() && v)
            *v = int(it->second);
        return r;
    }
    // One real call fills both distances, while each has its own name in answers, so a test can
    // fake the minimum and keep the real maximum. The first Answer's result can be dropped because
    // both return r.
    Result channelGet3DMinMaxDistance(Channel c, float* a, float* b) override
    {
        Result r = m_Real->channelGet3DMinMaxDistance(c, a, b);
        Answer("channelGet3DMinDistance", r, a);
        return Answer("channelGet3DMaxDistance", r, b);
    }
    Result channelGet3DDopplerLevel(Channel c, float* v) override
    {
        return Answer("channelGet3DDopplerLevel", m_Real->channelGet3DDopplerLevel(c, v), v);
    }
    Result channelSet3DConeSettings(Channel c, float a, float b, float v) override
    {
        Record("channelSet3DConeSettings(" + F(a) + ", " + F(b) + ", " + F(v) + ")");
        return m_Real->channelSet3DConeSettings(c, a, b, v);
    }
    Result channelGet3DConeSettings(Channel c, float* a, float* b, float* v) override
    {
        return m_Real->channelGet3DConeSettings(c, a, b, v);
    }
    Result channelSet3DConeOrientation(Channel c, const Vector* o) override
    {
        Record("channelSet3DConeOrientation(" + V(o) + ")");
        return m_Real->channelSet3DConeOrientation(c, o);
    }
    Result channelGetWaveData(Channel c, float* d, int n, int o) override { return m_Real->channelGetWaveData(c, d, n, o); }
    Result channelGetSpectrum(Channel c, float* d, int n, int o, int w) override
    {
        return m_Real->channelGetSpectrum(c, d, n, o, w);
    }
    Result groupAddDSP(ChannelGroup g, DSP d) override
    {
        Record("groupAddDSP(" + GroupName(g) + ", " + DSPName(d) + ")");
        return m_Real->groupAddDSP(g, d);
    }
    Result groupGetWaveData(ChannelGroup g, float* d, int n, int o) override { return m_Real->groupGetWaveData(g, d, n, o); }
    Result groupGetSpectrum(ChannelGroup g, float* d, int n, int o, int w) override
    {
        return m_Real->groupGetSpectrum(g, d, n, o, w);
    }
    Result dspRelease(DSP d) override
    {
        // The name is looked up from the kit's list, which keeps released ids, so a unit is still
        // named correctly in its own release and after it.
        Record("dspRelease(" + DSPName(d) + ")");
        return m_Real->dspRelease(d);
    }
    Result dspRemove(DSP d) override
    {
        Record("dspRemove(" + DSPName(d) + ")");
        return m_Real->dspRemove(d);
    }
    Result dspSetBypass(DSP d, bool b) override
    {
        Record("dspSetBypass(" + DSPName(d) + ", " + (b ? "true" : "false") + ")");
        return m_Real->dspSetBypass(d, b);
    }
    Result dspGetBypass(DSP d, bool* b) override { return m_Real->dspGetBypass(d, b); }
    Result dspSetParameter(DSP d, int i, float v) override
    {
        Record("dspSetParameter(" + DSPName(d) + ", " + std::to_string(i) + ", " + F(v) + ")");
        return m_Real->dspSetParameter(d, i, v);
    }
    Result dspGetParameter(DSP d, int i, float* v) override { return m_Real->dspGetParameter(d, i, v); }
    Result reverbRelease(Reverb r) override
    {
        Record("reverbRelease()");
        return m_Real->reverbRelease(r);
    }
    Result reverbSet3DAttributes(Reverb r, const Vector* p, float a, float b) override
    {
        Record("reverbSet3DAttributes(" + V(p) + ", " + F(a) + ", " + F(b) + ")");
        return m_Real->reverbSet3DAttributes(r, p, a, b);
    }
    // Null properties are recorded as "null" and still passed on to the real system.
    Result reverbSetProperties(Reverb r, const ReverbProperties* p) override
    {
        Record("reverbSetProperties(" + (p ? ReverbText(*p) : std::string("null")) + ")");
        return m_Real->reverbSetProperties(r, p);
    }
    Result reverbGetProperties(Reverb r, ReverbProperties* p) override { return m_Real->reverbGetProperties(r, p); }
    Result reverbSetActive(Reverb r, bool a) override
    {
        Record(std::string("reverbSetActive(") + (a ? "true" : "false") + ")");
        return m_Real->reverbSetActive(r, a);
    }

private:
    // Appends in call order across all systems of the kit, mixed with its createSystem entries.
    // Callers record before they check for a failure, so a failed attempt also shows.
    void Record(const std::string& call) { m_Kit.calls.push_back(call); }
    // Overwrites the value a real getter produced when answers has an entry of that name,
    // converted to the type of the out parameter. The result passes through unchanged, so faking a
    // value does not turn a failed call into a success.
    template <class T> Result Answer(const std::string& name, Result r, T* value)
    {
        auto it = m_Kit.answers.find(name);
        if (it != m_Kit.answers.end() && value)
            *value = T(it->second);
        return r;
    }
    // Groups and units by the order the system made them ("g3", "d1").
    std::string GroupName(ChannelGroup g)
    {
        // The number is the position in the list, counted from zero: with ids 7 and 9 stored, 9 is
        // "g1". An id the wrapper never stored gives "g?".
        auto it = std::find(m_Kit.groups.begin(), m_Kit.groups.end(), g.id);
        return it == m_Kit.groups.end() ? "g?" : "g" + std::to_string(it - m_Kit.groups.begin());
    }
    // Works as GroupName does, on the separate list of units, so g0 and d0 can both exist.
    std::string DSPName(DSP d)
    {
        auto it = std::find(m_Kit.dsps.begin(), m_Kit.dsps.end(), d.id);
        return it == m_Kit.dsps.end() ? "d?" : "d" + std::to_string(it - m_Kit.dsps.begin());
    }
    // Callers test the result as a condition, so kResultOK means carry on and anything else is
    // returned at once. The name must match the caller's literal exactly. An entry for a method
    // that does not ask here, such as update, has no effect.
    Result Fail(const std::string& name)
    {
        auto it = m_Kit.failures.find(name);
        return it == m_Kit.failures.end() ? kResultOK : it->second;
    }

    TracingAudioKit& m_Kit;
    // Obtained from the kit's real and given up through its release(), not deleted here.
    System* m_Real;
    // True from a setOutput that was let through until the next init that gets past its failure
    // check.
    bool m_OutputSet = false;
};
} // namespace

// The attempt is recorded before anything can fail. On a failure, injected or real, no wrapper is
// made and both *system and last keep their values.
Result TracingAudioKit::createSystem(System** system)
{
    calls.push_back("createSystem()");
    auto it = failures.find("createSystem");
    // Any entry ends the call here, whatever result it holds, which differs from Fail, where
    // kResultOK lets the call through.
    if (it != failures.end())
        return it->second;
    System* realSystem = nullptr;
    Result r = real.createSystem(&realSystem);
    if (r != kResultOK)
        return r;
    // The caller owns the wrapper and frees it with release(); last only points at it.
    last = new TracingSystem(*this, realSystem);
    *system = last;
    return kResultOK;
}

// Keeps the recorded order. The match is on leading text, so "groupAdd" finds both groupAddGroup
// and groupAddDSP, while "groupAddDSP(" finds only the latter. An empty prefix matches every call,
// an empty list none.
std::vector<std::string> TracingAudioKit::Calls(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const std::string& prefix : prefixes)
            if (call.compare(0, prefix.size(), prefix) == 0)
            {
                out.push_back(call);
                // Stops at the first matching prefix, so a call that fits two of them is listed
                // once.
                break;
            }
    return out;
}
