/*
 * Holds the one process-wide hook table, whose entries start out null.
 */
#include "Runtime/Mono/ScriptComponentHooks.h"

ScriptComponentHooks& GetScriptComponentHooks()
{
    static ScriptComponentHooks hooks;
    return hooks;
}
