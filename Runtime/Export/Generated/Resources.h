#pragma once
// What the Resources and AssetBundle bindings share: the type filter they
// apply to the assets they find, and the array they hand back.

#include <vector>

#include "Runtime/Mono/MonoTypes.h"

class Object;

// The managed object to hand back for an asset asked for as type (klass is
// its class): the asset's wrapper when its class is klass or derives from it
// (interfaces included), else, for a game object, its first component of
// that type; null otherwise.
MonoObject* ManagedAssetOfType(Object* asset, MonoReflectionType* type, MonoClass* klass);
// Appends, for the collecting loads: the asset when it passes the class test,
// then, for a game object, its first component of the type.
void AppendManagedAssetsOfType(Object* asset, MonoReflectionType* type, MonoClass* klass,
                               std::vector<MonoObject*>& out);
// An array of the managed Object class holding the wrappers in order.
MonoArray* ManagedObjectArray(const std::vector<MonoObject*>& objects);
