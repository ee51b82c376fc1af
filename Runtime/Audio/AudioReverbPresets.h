#pragma once
// The 27 built-in reverb characters (0 silences the reverb, 1 is the
// zones' default). Zones hand a whole record to the kit; the reverb filter
// takes 13 of its values.

#include "Runtime/Audio/AudioKit.h"

const int kReverbPresetCount = 27;

// index in [0, 26].
const AudioKit::ReverbProperties& GetReverbPreset(int index);
