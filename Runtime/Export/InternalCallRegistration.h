#pragma once
// Registration of the engine's internal calls: the native functions that
// managed methods declared `extern` reach by their full name. The table of
// names and bodies is generated from managed/engine/InternalCalls.manifest.

#include <cstddef>

// Called once by the runtime's start-up, right after the root domain exists.
void InstallInternalCalls();
// Generated: registers every engine internal call, area by area.
void RegisterEngineInternalCalls();
// Generated: the registered names in registration order, null-terminated.
const char* const* GetEngineInternalCallNames(size_t* count);

// Hands one name and its native function to the runtime.
void AddEngineInternalCall(const char* name, const void* function);
