#include "Runtime/Export/InternalCallRegistration.h"

#include "Runtime/Export/EnvironmentExit.h"
#include "Runtime/Export/Generated/Graphics.h"
#include "Runtime/Export/Generated/Mesh.h"
#include "Runtime/Export/Generated/Particles.h"
#include "Runtime/Export/ScriptCurveFields.h"
#include "Runtime/Mono/ManagedRecordLayout.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"

void RegisterScriptBindings()
{
    SetInternalCallInstaller(&InstallInternalCalls);
    // The drawing calls' argument records, read field by field by position.
    AddManagedRecordLayoutTable(&GetDrawingArgumentLayouts);
    // The mesh calls' value types, copied as blocks.
    AddManagedRecordLayoutTable(&GetMeshRecordLayouts);
    // The particle records, converted field by field.
    AddManagedRecordLayoutTable(&GetParticleRecordLayouts);
    // Script fields of type AnimationCurve.
    InstallScriptCurveFields();
}

void InstallInternalCalls()
{
    RegisterEngineInternalCalls();
    RegisterEnvironmentExit();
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
