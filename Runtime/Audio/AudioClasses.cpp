#include "Runtime/Audio/AudioClasses.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioFilter)
IMPLEMENT_OBJECT_CLASS(AudioListener)
IMPLEMENT_OBJECT_CLASS(AudioSource)
IMPLEMENT_OBJECT_CLASS(AudioReverbFilter)
IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter)
IMPLEMENT_OBJECT_CLASS(AudioChorusFilter)
IMPLEMENT_OBJECT_CLASS(AudioReverbZone)
IMPLEMENT_OBJECT_CLASS(AudioEchoFilter)
IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter)
IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter)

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
