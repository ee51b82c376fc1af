#pragma once
// Registration of the engine's internal calls: the native functions that
// managed methods declared `extern` reach by their full name. The table of
// names and bodies is generated from managed/engine/InternalCalls.manifest.

#include <cstddef>

// Hands the scripting host what the bindings bring: InstallInternalCalls as
// its internal-call installer, the bindings' record layouts to check and the
// transfer of script fields of type AnimationCurve.
// Start-up calls it with the class registrations.
void RegisterScriptBindings();
// Run once by the runtime's start-up, right after the root domain exists.
void InstallInternalCalls();
// Generated: registers every engine internal call, area by area.
void RegisterEngineInternalCalls();
// Generated: the registered names in registration order, null-terminated.
const char* const* GetEngineInternalCallNames(size_t* count);

// Hands one name and its native function to the runtime.
void AddEngineInternalCall(const char* name, const void* function);
