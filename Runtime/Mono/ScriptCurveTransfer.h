#pragma once
// Script fields of the managed AnimationCurve class serialize as the native
// curve the managed object owns, in the curve's own form. The curve lives
// above scripting: the bindings install this when start-up registers them;
// without it such fields are left out of a script's data.

#include "Runtime/Mono/MonoTypes.h"

class TypeTreeBuilder;
class BinaryWriteTransfer;
class BinaryReadTransfer;

class ScriptCurveTransfer
{
public:
    virtual ~ScriptCurveTransfer() {}

    // The node type of a curve field in type trees.
    virtual const char* GetTypeString() = 0;
    // Transfers the native curve of the managed curve; a null curve, or one
    // without a native curve, describes, writes or reads past an empty curve.
    virtual void Transfer(MonoObject* managedCurve, TypeTreeBuilder& transfer) = 0;
    virtual void Transfer(MonoObject* managedCurve, BinaryWriteTransfer& transfer) = 0;
    virtual void Transfer(MonoObject* managedCurve, BinaryReadTransfer& transfer) = 0;
};

void SetScriptCurveTransfer(ScriptCurveTransfer* transfer);
ScriptCurveTransfer* GetScriptCurveTransfer();
