#include "Runtime/Export/InternalCallRegistration.h"

#include "Runtime/Mono/MonoIncludes.h"

void InstallInternalCalls()
{
    RegisterEngineInternalCalls();
}

void AddEngineInternalCall(const char* name, const void* function)
{
    // The runtime runs a call registered with mono_add_internal_call in its
    // GC-safe state, as if it were a native import; our bodies allocate
    // managed objects and strings and call back into scripts, which is only
    // allowed in the GC-unsafe state. A collection started from such a body
    // aborts the process ("Cannot transition thread ... from STATE_BLOCKING").
    // Raw registration keeps the caller's state: the bodies run like any
    // other runtime code and the collector stops them with the other threads.
    mono_dangerous_add_raw_internal_call(name, function);
}
