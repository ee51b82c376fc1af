#pragma once
// The classes of the audio system and their registration with the class
// registry, bases first.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"

void RegisterAudioClasses();
