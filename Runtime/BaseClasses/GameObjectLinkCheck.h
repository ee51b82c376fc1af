#pragma once
// The links between the game objects, components and transforms of one file,
// checked once the file's objects are read and before any of them is live.
// A game object's list of components and each component's own game object
// are stored apart, as are a transform's parent and its children; a damaged
// file can make them disagree. Objects that disagree cannot be made live or
// destroyed safely: destruction walks one side of a link and frees through
// the other. Nothing is looked up in the instance-ID map or loaded.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"

// The instance ID a reference names, without looking the object up or
// loading it: what a read object says before it is live.
template <class T>
int PeekReferencedInstanceID(const CachedPPtr<T>& reference)
{
    const uintptr_t word = reference.GetWord();
    if (word & 1u)
        return int(uint32_t(word & ~uintptr_t(1)));
    const Object* object = reinterpret_cast<const T*>(word);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Checks the read objects against each other (null entries are skipped):
// every component a game object lists is of the class the list says and
// names that game object back; no component is listed twice; every component
// names a game object that lists it; every transform's parent lists it among
// its children and each child names it as parent. References to objects not
// among these read as missing and are not faults. Empty when all holds, else
// the first fault in words that name the object ("GameObject 'Gate' lists
// the Transform of GameObject 'Spot1'").
std::string FindBrokenGameObjectLink(const std::vector<Object*>& objects);
