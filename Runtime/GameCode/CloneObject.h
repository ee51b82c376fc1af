#pragma once
// Copies of engine objects made at run time. A game object, or any of its
// components, is copied together with its whole hierarchy below it; any other
// object (a material, a mesh) is copied alone. Each object is copied through
// its binary transfer, then references between the copied objects are
// rewritten to point at the copies, while references to assets and to
// objects outside the copied set keep pointing where they did.

#include <utility>
#include <vector>

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class Object;
class Transform;
struct Quaternionf;
struct Vector3f;

// (source instance ID, clone instance ID) pairs, sorted by source ID once the
// clones exist, so that the reference remapping can search it.
typedef RemapFunctorVectorMap::Table CloneRemapTable;
// The objects to copy in walk order; its memory comes from the frame arena.
typedef std::vector<Object*, StlBaseAllocator<Object*>> CloneObjectList;

// The renamed and awakened copy of source; null for a null source or when the
// copy cannot be made.
Object* Instantiate(Object* source);
// As Instantiate, and a game object or component copy is placed at the world
// position and rotation (other objects are not placed).
Object* InstantiateAt(Object* source, const Vector3f& position, const Quaternionf& rotation);
// Copies, renames and places into the caller's table without awakening the
// copies: the caller ends with AwakeClonedObjects(table).
Object* InstantiateWithRemap(Object* source, const Vector3f& position, const Quaternionf& rotation,
                             CloneRemapTable& table);

// The copy of source with its references remapped, not renamed or awakened.
Object* CloneObjectImpl(Object* source, CloneRemapTable& table);
// The game object of transform, its components in list order, then each
// child's hierarchy in child order.
void CollectHierarchyForClone(Transform& transform, CloneObjectList& list);
// Clears the copies' hide flags and awakens them (mode 4) in class-group order.
void AwakeClonedObjects(const CloneRemapTable& table);
