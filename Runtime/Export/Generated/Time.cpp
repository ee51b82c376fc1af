// Internal-call bodies of the scripts' Time class, all over the time
// manager. Without one (tools and tests that run scripts without the global
// managers) the clocks read 0 and the setters change nothing.

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"

// Passes the scripts' clock reads and setting changes straight through to the time manager. Every
// call looks the manager up anew and nothing is kept here between calls, so the manager may come
// or go from one call to the next. The running clocks are cast to float for the scripts, which
// costs precision as they grow: from 16384 seconds on, neighbouring floats lie about 0.002 s
// apart. Differences over short spans are therefore better taken from the delta values.
extern "C" float Time_CUSTOM_get_time()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}

extern "C" float Time_CUSTOM_get_timeSinceLevelLoad()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0f;
}

extern "C" float Time_CUSTOM_get_deltaTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

extern "C" float Time_CUSTOM_get_smoothDeltaTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetSmoothDeltaTime() : 0.0f;
}

extern "C" float Time_CUSTOM_get_fixedTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? float(time->GetFixedTime()) : 0.0f;
}

extern "C" float Time_CUSTOM_get_fixedDeltaTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}

extern "C" void Time_CUSTOM_set_fixedDeltaTime(float value)
{
    // The value goes on exactly as the script gave it; any limit on it is up to the manager.
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->SetFixedDeltaTime(value);
}

extern "C" float Time_CUSTOM_get_maximumDeltaTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetMaximumDeltaTime() : 0.0f;
}

extern "C" void Time_CUSTOM_set_maximumDeltaTime(float value)
{
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->SetMaximumDeltaTime(value);
}

extern "C" float Time_CUSTOM_get_timeScale()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    // Without a manager the scale reads 0, not 1, and deltaTime reads 0 too, so a script that
    // divides by either gets infinity or NaN.
    return time != nullptr ? time->GetTimeScale() : 0.0f;
}

extern "C" void Time_CUSTOM_set_timeScale(float value)
{
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->SetTimeScale(value);
}

extern "C" int Time_CUSTOM_get_frameCount()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

extern "C" int Time_CUSTOM_get_renderedFrameCount()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    // Comes from a different counter than frameCount, so the two getters are not interchangeable.
    return time != nullptr ? time->GetRenderFrameCount() : 0;
}

extern "C" int Time_CUSTOM_get_captureFramerate()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? time->GetCaptureFramerate() : 0;
}

extern "C" void Time_CUSTOM_set_captureFramerate(int value)
{
    // Without a manager the value is dropped, and reading captureFramerate back gives 0.
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->SetCaptureFramerate(value);
}

extern "C" float Time_CUSTOM_get_realtimeSinceStartup()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Time.entries.inc"
