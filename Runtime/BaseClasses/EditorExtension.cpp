/*
 * Puts EditorExtension into the class registry through its class macro.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(EditorExtension)
