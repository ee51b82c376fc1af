#pragma once
// The six filter components. Each transfers its parameters as plain 4-byte
// values after the behaviour's fields, brings loaded values into range, and
// hands every parameter to its unit in parameter order on Update (when it
// wakes, is attached, after each script change, and when a source drives the
// low-pass cutoff by distance).

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Serialize/SerializeMacros.h"

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float m_CutoffFrequency = 5000.0f;
    float m_LowpassResonanceQ = 1.0f;
    // The cutoff by the distance to the listener (read by the source).
    AnimationCurve m_LowpassLevelCustomCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    unsigned m_Delay = 500; // milliseconds
    float m_DecayRatio = 0.5f;
    float m_WetMix = 1.0f;
    float m_DryMix = 1.0f;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float m_DistortionLevel = 0.5f;
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Update() override;

    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
    float m_FeedBack = 0.0f;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void CheckConsistency() override;
    // Applies the preset to the fields first (presets 0-26).
    void Update() override;
    // Stores the preset, applies it and updates.
    void SetReverbPreset(int preset);
    // Presets 0-26 overwrite the 13 preset fields; others leave them.
    void ApplyPreset();

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    float m_ReflectionsDelay = 0.0f;
    int m_ReverbPreset = 27;
};
