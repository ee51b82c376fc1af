/*
 * Holds one process-wide pointer, null until set; ownership stays with the installer.
 */
#include "Runtime/BaseClasses/ScriptingHooks.h"

namespace
{
ScriptingHooks* gScriptingHooks = nullptr;
}

void SetScriptingHooks(ScriptingHooks* hooks)
{
    gScriptingHooks = hooks;
}

ScriptingHooks* GetScriptingHooks()
{
    return gScriptingHooks;
}
