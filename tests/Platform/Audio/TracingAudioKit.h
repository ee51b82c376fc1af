#pragma once
// A kit over the real OpenAL kit that records the calls the engine makes
// (with their arguments, where they matter) and can fail one of them, fake
// the driver list and the output clock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Audio/OpenALAudioKit.h"
#include "Runtime/Audio/AudioKit.h"

class TracingAudioKit : public AudioKit::Kit
{
public:
    AudioKit::Result createSystem(AudioKit::System** system) override;

    std::vector<std::string> calls;
    // A call name (as recorded, up to its "(") that answers this result.
    std::map<std::string, AudioKit::Result> failures;
    int drivers = -1;                  // >= 0: getNumDrivers answers this
    int driverSpeakerMode = -1;        // >= 0: getDriverCaps answers this
    bool fakeClock = false;
    unsigned long long clock = 0;      // getDSPClock's answer while fakeClock
    int output = AudioKit::kOutputRenderByCall; // what setOutput(0) becomes: no sound card in tests
    AudioKit::System* last = nullptr;  // the last system made
    // A getter name ("channelGetPan", "channelGetPriority",
    // "channelGet3DDopplerLevel", "channelGet3DMinDistance",
    // "channelGet3DMaxDistance") that answers this value.
    std::map<std::string, float> answers;
    // Handles in the order they were made, for the recorded names.
    std::vector<uint32_t> groups, dsps;

    // The recorded calls whose names start with one of the prefixes.
    std::vector<std::string> Calls(const std::vector<std::string>& prefixes) const;

    OpenALAudioKit real;
};
