#pragma once
// The two abstract bases of the audio components: AudioBehaviour under the
// source and the listener, AudioFilter under the six filters. A filter owns
// one kit DSP unit of its type, made when first needed, and hands its
// fields to it; the source or listener on its game object connects the unit
// into a chain. Enabling the filter switches the unit on, disabling bypasses it.

#include "Runtime/Audio/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
public:
    using Behaviour::Behaviour;
};

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int dspType = 0);
    ~AudioFilter() override;

    void Awake(AwakeFromLoadMode mode) override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // The unit, made when missing; null when the kit gives none.
    AudioKit::DSP GetDSP();
    AudioKit::DSP GetDSPIfMade() const { return m_DSP; }
    void CreateDSP();
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

    // Connects the units of every filter on the game object, in component
    // order, to the group (each leaves where it was first); failed kit calls
    // are logged when asked.
    static void AttachFiltersOf(GameObject* gameObject, AudioKit::ChannelGroup group, bool reportErrors);
    // Releases the units of every filter on the game object.
    static void ReleaseFiltersOf(GameObject* gameObject);

protected:
    // Hands one parameter to the unit (results ignored).
    void SetParameter(int index, float value);

    int m_DSPType;
    AudioKit::DSP m_DSP;
};
