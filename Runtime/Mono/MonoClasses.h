#pragma once
// The classes of the scripting bridge, registered with their class IDs and
// places in the class tree: the script component (MonoBehaviour.h), the
// script asset (MonoScript.h) and the script manager (MonoManager.h).

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

void RegisterMonoClasses();
