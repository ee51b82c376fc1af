#pragma once
// The audio kit over OpenAL Soft. See README.md in this folder for where it
// differs from the kit's documented behaviour.

#include "Runtime/Audio/AudioKit.h"

class OpenALAudioKit : public AudioKit::Kit
{
public:
    AudioKit::Result createSystem(AudioKit::System** system) override;
};
