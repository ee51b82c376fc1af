// Internal-call bodies of the scripts' Profiler class and of the internal
// reproduction helper. The player has no profiler: queries answer that, and
// attempts to switch it on are reported.

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kProfilerNotSupported = "Profiler is not supported in this build";
}

extern "C" mono_bool Profiler_CUSTOM_get_supported()
{
    return 0;
}

extern "C" mono_bool Profiler_CUSTOM_get_enabled()
{
    return 0;
}

extern "C" void Profiler_CUSTOM_set_enabled(mono_bool)
{
    ErrorString(kProfilerNotSupported);
}

extern "C" MonoString* Profiler_CUSTOM_get_logFile()
{
    return nullptr;
}

extern "C" void Profiler_CUSTOM_set_logFile(MonoString*)
{
    ErrorString(kProfilerNotSupported);
}

extern "C" unsigned int Profiler_CUSTOM_get_usedHeapSize()
{
    return 0;
}

extern "C" void Profiler_CUSTOM_BeginSample(MonoString*)
{
}

extern "C" void Profiler_CUSTOM_EndSample()
{
}

extern "C" void NivexEngineInternal_Reproduction_CUSTOM_CaptureScreenshot()
{
    RecordNivexException("This method only works with internal development builds.");
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Profiler.entries.inc"
