#pragma once
// The game clocks. A dynamic clock advances once per frame from real time,
// scaled and clamped; a fixed clock is stepped by the player loop in fixed
// increments until it has caught up with the dynamic one. Whichever clock is
// being run is copied into the active clock that everything else reads, so
// code inside a fixed step sees fixed time and fixed delta.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct TimeHolder
{
    double m_CurFrameTime = 0.0;
    double m_LastFrameTime = 0.0;
    float m_DeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_InvDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)
    // Serialized: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale".
    DECLARE_OBJECT_SERIALIZE()
public:
    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~TimeManager() override;

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Once per frame, first thing after the previous image is presented.
    virtual void Update();
    // Grants one fixed step while the fixed clock lags the frame time; the
    // first refusal makes the dynamic clock active again.
    bool StepFixedTime();

    void SetTime(double time);
    void ResetTime();
    // The next frame advances by 0.02 x time scale instead of the real time
    // that passed (used when the player pauses and resumes).
    void RequestDeltaReset() { m_FirstFrameAfterPause = true; }
    void DidLoadLevel() { m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime; }

    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float delta);
    void SetMaximumDeltaTime(float maximum);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }

    // Readers of the active clock (the fixed clock inside a fixed step).
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    float GetTimeSinceLevelLoad() const { return float(m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset); }

    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurFrameTime; }

    const TimeHolder& GetActiveClock() const { return m_ActiveTime; }
    const TimeHolder& GetFixedClock() const { return m_FixedTime; }
    const TimeHolder& GetDynamicClock() const { return m_DynamicTime; }

    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    bool IsInsideFixedStep() const { return m_IsInsideFixedStep; }
    double GetRealtimeSinceStartup() const;

    // Stamps per-frame render caches; the player loop counts it once per
    // frame and it is never reset.
    void IncrementCacheFrameCounter() { ++m_CacheFrameCounter; }
    int GetCacheFrameCounter() const { return m_CacheFrameCounter; }

    // The real-time source of every time manager; null restores
    // SecondsSinceStartup. Tests inject a clock they step by hand.
    typedef double (*RealTimeFunction)();
    static void SetRealTimeFunction(RealTimeFunction function);
    static double GetRealTime();

private:
    // Keeps the dynamic clock's inverse and smooth delta in step with a new delta.
    void UpdateDynamicDerivedDeltas(float delta);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;

    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    bool m_IsInsideFixedStep;

    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CacheFrameCounter;
    int m_CaptureFramerate;

    double m_ZeroTime;
    double m_StartupTime;
    double m_LevelLoadOffset;

    float m_TimeScale;
    float m_MaximumTimestep;
};

TimeManager& TimeManagerInstance();
TimeManager* TimeManagerInstanceIfExists();
