// Internal-call bodies of the base area: object model, application, time,
// input, system information, preferences, logging, random numbers, resources,
// asset bundles, asynchronous operations and audio. Registered by name from
// managed/engine/InternalCalls.manifest.

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

extern "C" mono_bool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

extern "C" void Application_CUSTOM_SetLogCallbackDefined(mono_bool defined, mono_bool threaded)
{
    SetManagedLogCallbackDefined(defined != 0, threaded != 0);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/BaseClass.entries.inc"
