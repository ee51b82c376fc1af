/*
 * Holds one global hooks pointer, null until set; setting it again replaces it without deleting
 * the previous object.
 */
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"

namespace
{
TransformHierarchyHooks* gTransformHierarchyHooks = nullptr;
}

void SetTransformHierarchyHooks(TransformHierarchyHooks* hooks)
{
    gTransformHierarchyHooks = hooks;
}

TransformHierarchyHooks* GetTransformHierarchyHooks()
{
    return gTransformHierarchyHooks;
}
