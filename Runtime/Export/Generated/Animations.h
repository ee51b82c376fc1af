#pragma once
// What the rest of the engine needs of the managed AnimationCurve and
// AnimationEvent objects.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoTypes.h"

// The native curve a managed AnimationCurve owns; null for null or a curve
// already cleaned up.
AnimationCurve* NativeCurveOfManagedCurve(MonoObject* managedCurve);
// Native curves made for managed curves and not freed yet.
int LiveScriptAnimationCurveCount();
// Native event records made by scripts' AnimationEvent objects and not freed yet.
int LiveScriptAnimationEventCount();
