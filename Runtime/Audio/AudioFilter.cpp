/*
 * Manages the lifetime of the kit unit behind each audio filter and links units into a channel
 * group. A unit is made only when the filter is attached or its unit is asked for, so Update in a
 * derived filter has to cope with a missing one. Detaching only bypasses the unit, which keeps its
 * place in the chain until it is released or moved.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"

using namespace AudioKit;

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioFilter)

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int dspType)
    : Behaviour(allocator, mode), m_DSPType(dspType)
{
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    Update();
}

void AudioFilter::AttachToManagers()
{
    if (!m_DSP)
        CreateDSP();
    Update();
    if (System* system = GetAudioSystem(); system && m_DSP)
        system->dspSetBypass(m_DSP, false);
}

void AudioFilter::DetachFromManagers()
{
    if (System* system = GetAudioSystem(); system && m_DSP)
        system->dspSetBypass(m_DSP, true);
}

DSP AudioFilter::GetDSP()
{
    if (!m_DSP)
        CreateDSP();
    return m_DSP;
}

void AudioFilter::CreateDSP()
{
    if (m_DSP)
        return;
    System* system = GetAudioSystem();
    if (!system)
        return;
    DSP dsp;
    if (system->createDSPByType(m_DSPType, &dsp) != kResultOK)
        return;
    m_DSP = dsp;
    // A unit made for a disabled filter, for example through AttachFiltersOf, starts bypassed, so
    // it holds its place in the chain without changing the sound.
    system->dspSetBypass(m_DSP, !GetEnabled());
}

void AudioFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    if (System* system = GetAudioSystem())
        system->dspRelease(m_DSP);
    // Clearing the handle makes a second release do nothing and lets the next GetDSP make a new
    // unit.
    m_DSP = DSP();
}

void AudioFilter::SetParameter(int index, float value)
{
    if (System* system = GetAudioSystem(); system && m_DSP)
        system->dspSetParameter(m_DSP, index, value);
}

void AudioFilter::AttachFiltersOf(GameObject* gameObject, ChannelGroup group, bool reportErrors)
{
    AudioManager* manager = AudioManagerInstanceIfExists();
    System* system = GetAudioSystem();
    if (!gameObject || !system || !manager)
        return;
    for (int i = 0; i < gameObject->ComponentCount(); ++i)
    {
        AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i));
        if (!filter)
            continue;
        DSP dsp = filter->GetDSP();
        if (!dsp)
            continue;
        Result r = system->dspRemove(dsp);
        if (r != kResultOK && reportErrors)
            manager->ReportKitError(r);
        // Appending in component order also restores that order on a repeated call: a chain A, B
        // becomes B, A after A's turn and A, B again after B's.
        r = system->groupAddDSP(group, dsp);
        if (r != kResultOK && reportErrors)
            manager->ReportKitError(r);
    }
}

void AudioFilter::ReleaseFiltersOf(GameObject* gameObject)
{
    if (!gameObject)
        return;
    for (int i = 0; i < gameObject->ComponentCount(); ++i)
        if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(gameObject->GetComponentPtrAtIndex(i)))
            filter->ReleaseDSP();
}
