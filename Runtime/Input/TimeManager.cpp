/*
 * Runs the dynamic clock once per frame in Update and the fixed clock in StepFixedTime, copying
 * whichever is current into the active clock. Real time is measured against a zero time that
 * SetTime moves after each adjusted advance, so scaling and clamping do not build up as drift.
 * Each frame calls for Update first, then StepFixedTime repeatedly until it returns false, which
 * puts the dynamic clock back in charge.
 */
#include "Runtime/Input/TimeManager.h"

#include <cmath>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"

IMPLEMENT_OBJECT_CLASS(TimeManager)

namespace
{
const float kDefaultFixedDeltaTime = 0.02f;
const float kDefaultMaximumTimestep = 1.0f / 3.0f;
const float kMinimumFixedDeltaTime = 0.0001f;
const float kMaximumFixedDeltaTime = 10.0f;
// A frame never advances by less than this, so consecutive frames never share a time.
const float kMinimumFrameDelta = 1e-5f;
// The step taken by the first frame after a reset or a pause.
const float kStartupDeltaTime = 0.02f;
const float kMaximumTimeScale = 100.0f;

TimeManager::RealTimeFunction gRealTimeFunction = nullptr;

// Tiny, zero and negative deltas give 1 instead of a huge or infinite rate; 0.02 gives 50.
float InverseDelta(float delta)
{
    return delta > kMinimumFrameDelta ? 1.0f / delta : 1.0f;
}

// NaN lands on the lower bound so that a bad value can never stall the fixed-step loop.
float ClampFixedDeltaTime(float delta)
{
    if (!(delta >= kMinimumFixedDeltaTime))
        return kMinimumFixedDeltaTime;
    if (delta > kMaximumFixedDeltaTime)
        return kMaximumFixedDeltaTime;
    return delta;
}
} // namespace

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , m_FirstFrameAfterReset(true)
    , m_FirstFrameAfterPause(true)
    , m_FirstFixedFrameAfterReset(true)
    , m_IsInsideFixedStep(false)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_CacheFrameCounter(0)
    , m_CaptureFramerate(0)
    , m_ZeroTime(0.0)
    , m_StartupTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(kDefaultMaximumTimestep)
{
    // Has to be set before ResetTime, which divides by it.
    m_FixedTime.m_DeltaTime = kDefaultFixedDeltaTime;
    ResetTime();
}

TimeManager::~TimeManager() = default;

// Managers hold base times read from the previous source. Call ResetTime on them after a switch,
// so that differences are taken within one clock.
void TimeManager::SetRealTimeFunction(RealTimeFunction function)
{
    gRealTimeFunction = function;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kRecordedFieldFlag0x800);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kRecordedFieldFlag0x800);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kRecordedFieldFlag0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

double TimeManager::GetRealTime()
{
    return gRealTimeFunction != nullptr ? gRealTimeFunction() : SecondsSinceStartup();
}

// Rebuilds the fixed clock's values that are not serialized. The step must be nonzero by now;
// CheckConsistency and SetFixedDeltaTime both keep it at 0.0001 or more.
void TimeManager::Awake(AwakeFromLoadMode)
{
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    // The step is clamped first because the maximum is then compared with it. The negated test
    // also replaces a NaN maximum.
    m_FixedTime.m_DeltaTime = ClampFixedDeltaTime(m_FixedTime.m_DeltaTime);
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::UpdateDynamicDerivedDeltas(float delta)
{
    m_DynamicTime.m_DeltaTime = delta;
    m_DynamicTime.m_InvDeltaTime = InverseDelta(delta);
    // Zero means there is no history yet, so the first delta is taken whole. After that each frame
    // contributes a fifth: 0.02 followed by a delta of 0.07 gives 0.016 + 0.014 = 0.03.
    if (m_DynamicTime.m_SmoothDeltaTime == 0.0f)
        m_DynamicTime.m_SmoothDeltaTime = delta;
    else
        m_DynamicTime.m_SmoothDeltaTime = m_DynamicTime.m_SmoothDeltaTime * 0.8f + delta * 0.2f;
}

void TimeManager::SetTime(double time)
{
    // The old time must be saved before it is overwritten, since the delta is the difference of
    // the two.
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    float delta = float(time - m_DynamicTime.m_LastFrameTime);
    if (time == 0.0)
        delta = kStartupDeltaTime;
    UpdateDynamicDerivedDeltas(delta);
    m_ActiveTime = m_DynamicTime;
    // Re-basing here makes the next frame measure only the real time that
    // passed since this one, whatever scaling or clamping was applied.
    m_ZeroTime = GetRealTime() - time;
}

// Puts both clocks, the frame counts and the capture rate back to the start. Time scale, fixed
// step, maximum step and the cache frame counter survive.
void TimeManager::ResetTime()
{
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    if (IsGamePlaying())
    {
        m_DynamicTime.m_DeltaTime = kStartupDeltaTime;
        m_DynamicTime.m_InvDeltaTime = 1.0f / kStartupDeltaTime;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    // Makes the next delta seed the smoothing afresh instead of blending with values from before
    // the reset.
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_ActiveTime = m_DynamicTime;
    m_IsInsideFixedStep = false;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
    m_ZeroTime = GetRealTime();
    m_StartupTime = m_ZeroTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    // Capture ignores real time: at rate 25 and scale 1 every frame advances 0.04, however long it
    // took. It is tested first, so pending reset and pause flags wait until capture ends.
    if (m_CaptureFramerate > 0)
    {
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_TimeScale * (1.0f / float(m_CaptureFramerate))));
        return;
    }
    // A reset sets both flags, so the first frame stays at time 0, the second advances by 0.02
    // times the scale, and the third is the first to be measured.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_TimeScale * kStartupDeltaTime));
        return;
    }

    double now = GetRealTime() - m_ZeroTime;
    // This is unscaled real time, because the zero time was last set to match the current frame
    // time.
    double rawDelta = now - m_DynamicTime.m_CurFrameTime;
    if (rawDelta > double(m_MaximumTimestep))
    {
        // The clamp applies before the scale: a 2 second stall with a maximum of 1/3 and scale 0.5
        // advances about 0.167.
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_MaximumTimestep * m_TimeScale));
    }
    else if (rawDelta < double(kMinimumFrameDelta))
    {
        SetTime(m_DynamicTime.m_CurFrameTime + double(kMinimumFrameDelta));
    }
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
    {
        // Unscaled: follow real time exactly, so the zero time stays put.
        m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
        m_DynamicTime.m_CurFrameTime = now;
        UpdateDynamicDerivedDeltas(float(rawDelta));
        m_ActiveTime = m_DynamicTime;
    }
    else
    {
        // At scale 2 a real 0.016 advances the clock by 0.032. SetTime then re-bases, so the extra
        // 0.016 is not seen as negative real time next frame.
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_TimeScale * float(rawDelta)));
    }
}

// With a step of 0.02 and frame time 0.05 after a reset, calls grant steps at 0, 0.02 and 0.04,
// then refuse 0.06. A caller that stops before the refusal leaves the active clock on fixed time.
bool TimeManager::StepFixedTime()
{
    double next = m_FixedTime.m_CurFrameTime + double(m_FixedTime.m_DeltaTime);
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_IsInsideFixedStep = false;
        return false;
    }

    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // The first step after a reset is granted at once without advancing.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_IsInsideFixedStep = true;
    return true;
}

// A refused value logs an error and leaves the old scale in force. The upper limit of 100 is
// itself refused.
void TimeManager::SetTimeScale(float scale)
{
    // A negative scale would run game time backwards; 0 is accepted and stops
    // it. NaN fails both tests and is refused as well.
    if (scale >= 0.0f && scale < kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void TimeManager::SetFixedDeltaTime(float delta)
{
    delta = ClampFixedDeltaTime(delta);
    m_FixedTime.m_DeltaTime = delta;
    m_FixedTime.m_SmoothDeltaTime = delta;
    m_FixedTime.m_InvDeltaTime = 1.0f / delta;
    // Keeps the maximum frame advance from falling below one fixed step. The active clock picks up
    // the new step at the next granted one.
    if (!(m_MaximumTimestep >= delta))
        m_MaximumTimestep = delta;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    // A NaN fails the comparison and falls back to the fixed step.
    m_MaximumTimestep = maximum >= m_FixedTime.m_DeltaTime ? maximum : m_FixedTime.m_DeltaTime;
}

// Scaling, clamping and capture do not affect this, since the startup time moves only in
// ResetTime.
double TimeManager::GetRealtimeSinceStartup() const
{
    return GetRealTime() - m_StartupTime;
}

TimeManager& TimeManagerInstance()
{
    return static_cast<TimeManager&>(GetGlobalManager(kTimeManagerSlot));
}

TimeManager* TimeManagerInstanceIfExists()
{
    return dynamic_pptr_cast<TimeManager>(GetGlobalManagerIfExists(kTimeManagerSlot));
}
