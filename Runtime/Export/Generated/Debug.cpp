// Internal-call bodies of the scripts' Debug class: log entries into the
// engine log, and the debugging calls that the player does not support.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The managed levels: 0 log, 1 warning, anything else an error, so that an
// unknown level is never quieter than it may have been meant.
int ScriptLogModeForLevel(int level)
{
    if (level == 0)
        return kLogModeScriptLog;
    if (level == 1)
        return kLogModeScriptWarningCall;
    return kLogModeScriptErrorCall;
}
}

extern "C" void Debug_CUSTOM_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    // The entry points at the context object even when it has been destroyed.
    int instanceID = context != nullptr ? GetWrapperInstanceID(context) : 0;
    ReportMessageString(ManagedStringToStdString(message), 0, __FILE__, __LINE__, ScriptLogModeForLevel(level),
                        instanceID);
}

extern "C" mono_bool Debug_CUSTOM_get_isDebugBuild()
{
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    return settings != nullptr && settings->isDebugBuild ? 1 : 0;
}

// Debug lines are drawn only by tools; the player has nowhere to show them.
extern "C" void Debug_CUSTOM_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, void*)
{
}

extern "C" void Debug_CUSTOM_Break()
{
}

extern "C" void Debug_CUSTOM_DebugBreak()
{
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Debug.entries.inc"
