/*
 * Runs the static RegisterClassStub of thirteen audio classes one after another; it keeps no state
 * and looks at no result, so a further audio class joins the registry by one more call here.
 */
#include "Runtime/Audio/AudioClasses.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"

void RegisterAudioClasses()
{
    AudioManager::RegisterClassStub();
    AudioListener::RegisterClassStub();
    AudioSource::RegisterClassStub();
    AudioClip::RegisterClassStub();
    AudioReverbFilter::RegisterClassStub();
    AudioHighPassFilter::RegisterClassStub();
    AudioChorusFilter::RegisterClassStub();
    AudioReverbZone::RegisterClassStub();
    AudioEchoFilter::RegisterClassStub();
    AudioLowPassFilter::RegisterClassStub();
    AudioDistortionFilter::RegisterClassStub();
    AudioBehaviour::RegisterClassStub();
    AudioFilter::RegisterClassStub();
}
