/*
 * Gives the six filter types their serialized fields, value ranges and parameter mapping. Each
 * type follows one pattern: Transfer moves the fields, CheckConsistency clamps them, and Update
 * sends them through SetParameter by the kit's parameter index. The fields are the lasting copy of
 * the settings; Update sends nothing while no unit exists, and AttachToManagers calls it after
 * trying to make one. The reverb adds a step, since a selected preset overwrites most of its
 * fields before they are sent.
 */
#include "Runtime/Audio/AudioFilters.h"

#include "Runtime/Audio/AudioRange.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

using namespace AudioKit;

IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter)
IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter)
IMPLEMENT_OBJECT_CLASS(AudioEchoFilter)
IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter)
IMPLEMENT_OBJECT_CLASS(AudioChorusFilter)
IMPLEMENT_OBJECT_CLASS(AudioReverbFilter)

// Low-pass.

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeLowPass)
{
}

template <class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The stored name differs from the field's in having no m_ prefix; keep it as it is, or data
    // matched by name would no longer line up.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // A loaded cutoff of 0 becomes 10 and one of 30000 becomes 22000, the two ends of the kit's
    // range for parameter 0.
    ClampInPlace(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampInPlace(m_LowpassResonanceQ, 1.0f, 10.0f);
}

// The custom curve is not sent, because the unit takes only a cutoff and a resonance.
void AudioLowPassFilter::Update()
{
    if (!m_DSP)
        return;
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}

// High-pass.

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeHighPass)
{
}

template <class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampInPlace(m_CutoffFrequency, 10.0f, 22000.0f);
    ClampInPlace(m_HighpassResonanceQ, 1.0f, 10.0f);
}

// The indices equal those of the low-pass, since both unit types take the cutoff as parameter 0
// and the resonance as parameter 1.
void AudioHighPassFilter::Update()
{
    if (!m_DSP)
        return;
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

// Echo.

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeEcho)
{
}

template <class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    TransferUnsignedInt(transfer, m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The bounds are unsigned to match the field: a loaded 0 becomes 10 ms and 6000 becomes 5000
    // ms.
    ClampInPlace(m_Delay, 10u, 5000u);
    ClampInPlace(m_DecayRatio, 0.0f, 1.0f);
    ClampInPlace(m_WetMix, 0.0f, 1.0f);
    ClampInPlace(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    if (!m_DSP)
        return;
    // Parameter 2 stays the kit's.
    SetParameter(0, float(m_Delay));
    SetParameter(1, m_DecayRatio);
    // The kit takes dry before wet, while Transfer moves wet before dry, so neither order can be
    // copied from the other.
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

// Distortion.

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeDistortion)
{
}

template <class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // A level outside the kit's range moves to the nearer end, so 1.5 becomes 1.
    ClampInPlace(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    if (!m_DSP)
        return;
    SetParameter(0, m_DistortionLevel);
}

// Chorus.

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeChorus)
{
}

template <class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_FeedBack, "m_FeedBack");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // These six fields share the range 0 to 1, so the loop runs over their addresses and changes
    // the fields themselves; delay and rate have ranges of their own.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth, &m_FeedBack})
        ClampInPlace(*mix, 0.0f, 1.0f);
    ClampInPlace(m_Delay, 0.1f, 100.0f);
    ClampInPlace(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Update()
{
    if (!m_DSP)
        return;
    // The position in the array is the kit's parameter index, with m_Delay at 4 and m_FeedBack at
    // 7, so entries must not be reordered and the loop's 8 must match the array's length.
    const float values[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth, m_FeedBack};
    for (int i = 0; i < 8; ++i)
        SetParameter(i, values[i]);
}

// Reverb.

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kDSPTypeSFXReverb)
{
}

template <class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    // Moved near the end here although it is parameter 7 of the unit; the transfer order and the
    // parameter order are independent.
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Levels are in millibels, hundredths of a decibel, so -10000 is -100 dB and the upper limit
    // of 2000 for m_ReverbLevel is +20 dB.
    ClampInPlace(m_DryLevel, -10000.0f, 0.0f);
    ClampInPlace(m_Room, -10000.0f, 0.0f);
    ClampInPlace(m_RoomHF, -10000.0f, 0.0f);
    ClampInPlace(m_RoomRolloff, 0.0f, 10.0f);
    ClampInPlace(m_DecayTime, 0.1f, 20.0f);
    ClampInPlace(m_DecayHFRatio, 0.1f, 2.0f);
    ClampInPlace(m_ReflectionsLevel, -10000.0f, 1000.0f);
    ClampInPlace(m_ReverbLevel, -10000.0f, 2000.0f);
    ClampInPlace(m_ReverbDelay, 0.0f, 0.1f);
    ClampInPlace(m_Diffusion, 0.0f, 100.0f);
    ClampInPlace(m_Density, 0.0f, 100.0f);
    ClampInPlace(m_HFReference, 20.0f, 20000.0f);
    ClampInPlace(m_RoomLF, -10000.0f, 0.0f);
    ClampInPlace(m_LFReference, 20.0f, 10000.0f);
}

// Copies the preset's values into the fields, turning its integer levels into floats. m_DryLevel
// and m_ReflectionsDelay keep their values. The default preset number, 27, lies just past the last
// preset, so a new filter keeps the values set by hand.
void AudioReverbFilter::ApplyPreset()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const ReverbProperties& p = GetReverbPreset(m_ReverbPreset);
    m_Room = float(p.room);
    m_RoomHF = float(p.roomHF);
    m_RoomLF = float(p.roomLF);
    m_DecayTime = p.decayTime;
    m_DecayHFRatio = p.decayHFRatio;
    m_ReflectionsLevel = float(p.reflections);
    m_ReverbLevel = float(p.reverb);
    m_ReverbDelay = p.reverbDelay;
    m_HFReference = p.hfReference;
    m_LFReference = p.lfReference;
    m_RoomRolloff = p.roomRolloffFactor;
    m_Diffusion = p.diffusion;
    m_Density = p.density;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    // Update returns early without a unit, so the preset is applied here too and the fields show
    // it even then. With a unit, Update's second pass writes the same values again.
    ApplyPreset();
    Update();
}

void AudioReverbFilter::Update()
{
    if (!m_DSP)
        return;
    // While a preset from 0 to 26 is selected, values set by hand in the fields it covers are
    // overwritten here before they reach the unit.
    ApplyPreset();
    // The order is again the kit's parameter index and differs from Transfer: m_ReflectionsDelay
    // sits at 7, between the two levels, and m_RoomLF at 13.
    const float values[] = {m_DryLevel,        m_Room,           m_RoomHF,      m_RoomRolloff,  m_DecayTime,
                            m_DecayHFRatio,    m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel,
                            m_ReverbDelay,     m_Diffusion,      m_Density,     m_HFReference,  m_RoomLF,
                            m_LFReference};
    for (int i = 0; i < 15; ++i)
        SetParameter(i, values[i]);
}
