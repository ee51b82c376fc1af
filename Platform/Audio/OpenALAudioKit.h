#pragma once
// The audio kit over OpenAL Soft. See README.md in this folder for where it
// differs from the kit's documented behaviour.

#include "Runtime/Audio/AudioKit.h"

class OpenALAudioKit : public AudioKit::Kit
{
public:
    // The output its systems use when told to detect one: a device (the
    // default), or the render-by-call output, which then counts as the one
    // driver (for benchmarks and tools that mix frames on demand).
    explicit OpenALAudioKit(int autoDetectOutput = AudioKit::kOutputAutoDetect) : m_AutoDetectOutput(autoDetectOutput) {}
    AudioKit::Result createSystem(AudioKit::System** system) override;

    // Stops the output thread of every system at once, from any thread,
    // for the end of the process: after it no thread of the kit mixes or
    // feeds the library, whose teardown would meet it mid-call. The systems
    // are not closed; nothing plays after this.
    static void StopOutputThreads();

private:
    int m_AutoDetectOutput;
};
