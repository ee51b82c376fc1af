/*
 * Keeps a borrowed pointer to the curve transfer, null until one is set.
 */
#include "Runtime/Mono/ScriptCurveTransfer.h"

namespace
{
ScriptCurveTransfer* gTransfer = nullptr;
}

void SetScriptCurveTransfer(ScriptCurveTransfer* transfer)
{
    gTransfer = transfer;
}

ScriptCurveTransfer* GetScriptCurveTransfer()
{
    return gTransfer;
}
