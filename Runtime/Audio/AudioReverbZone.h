#pragma once
// A 3D reverb of the kit at the game object's position, heard within its
// maximum distance: a built-in preset (0-26) or, above 26, the zone's own
// properties over the silent base record. The kit reverb is made on the
// first attachment, switched on and off with the zone, and follows the game
// object every frame.

#include "Runtime/Audio/AudioKit.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Update() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // The record the kit hears for a preset: the table's for 0-26, else the
    // base record (preset 0) with the zone's 14 property fields.
    AudioKit::ReverbProperties GetReverbProperties(int preset) const;
    void CopyPresetToFields();
    void ClampProperties();
    void ApplyReverbProperties();
    void Activate();
    void ReleaseReverb();

    // Script changes: store, clamp, apply (a preset: copy its values first;
    // an equal preset changes nothing).
    void SetReverbPreset(int preset);
    template <class T> void SetProperty(T AudioReverbZone::*field, T value)
    {
        this->*field = value;
        ClampProperties();
        ApplyReverbProperties();
    }

    AudioKit::Reverb GetReverbObject() const { return m_ReverbObject; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = -1000;
    int m_RoomHF = -100;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_LFReference = 250.0f;
    int m_RoomLF = 0;

    IntrusiveListNode m_Node;

private:
    AudioKit::Reverb m_ReverbObject;
};
