/*
 * Copies an object, or a GameObject with its components and children, by serializing each source
 * into memory and reading the bytes into a newly created object. A table of (source ID, clone ID)
 * pairs drives the steps after creation: state transfer, redirecting references and finding the
 * clone to return. CloneObjectImpl leaves its clones not yet awake, so that names and positions
 * can be set before AwakeClonedObjects runs. Instantiate and InstantiateAt do both halves, while
 * InstantiateWithRemap leaves the awake step to its caller.
 */
#include "Runtime/GameCode/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ScratchArena.h"

namespace
{
// Remapping flags of a copy: references whose field asks for it are cleared,
// everything else outside the copied set is kept.
const int kCloneRemapFunctorFlags = 0x2 | kRemapClearFlaggedReferences;
const size_t kReservedHierarchyObjects = 64;
const char kCloneSuffix[] = "(Clone)";

// A component stands for its whole GameObject. Null means the source is copied alone, which also
// happens to a component that has no GameObject.
GameObject* GameObjectToCopy(Object& source)
{
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&source))
        return gameObject;
    if (Component* component = dynamic_pptr_cast<Component>(&source))
        return component->GetGameObjectPtr();
    return nullptr;
}

void AppendGameObjectAndComponents(GameObject& gameObject, CloneObjectList& list)
{
    list.push_back(&gameObject);
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            list.push_back(component);
    }
}

// The suffix is added each time, so a clone of "Rock(Clone)" is named "Rock(Clone)(Clone)".
void RenameClone(Object& clone)
{
    std::string name = clone.GetName();
    name += kCloneSuffix;
    clone.SetName(name.c_str());
}

// Copies every source of the table into its clone through one memory store,
// which each write starts again from position 0.
void CopySerializedState(const CloneRemapTable& table, BlockMemoryCacher& store)
{
    for (const std::pair<int, int>& entry : table)
    {
        // Dereferencing may load the source; the clone was just created in memory, so it is only
        // looked up among loaded objects.
        Object* source = PPtr<Object>::FromInstanceID(entry.first).Dereference();
        Object* clone = InstanceIDToObjectIfLoaded(entry.second);
        if (source == nullptr || clone == nullptr)
        {
            ErrorString("The object to be copied could not be found; its copy keeps its default state.");
            continue;
        }

        BinaryWriteTransfer writeTransfer(kNoTransferOptions);
        writeTransfer.Attach(store);
        source->VirtualTransferWrite(writeTransfer);
        // The store is shared, so bytes of a larger earlier object may lie beyond this one. After
        // writes of 300 and then 120 bytes, the second read must stop at 120.
        const size_t writtenSize = writeTransfer.Position();
        writeTransfer.Finish();

        BinaryReadTransfer readTransfer(kNoTransferOptions);
        readTransfer.Attach(store, 0, writtenSize);
        clone->VirtualTransferRead(readTransfer);
        readTransfer.End();

        // Copies always start out active, whatever state the source was in.
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(clone))
            gameObject->SetActiveFlagInternal(true);
    }
}
} // namespace

// Adds a parent before its children. A transform without a GameObject ends its branch, so its
// children are not visited either.
void CollectHierarchyForClone(Transform& transform, CloneObjectList& list)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    AppendGameObjectAndComponents(*gameObject, list);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            CollectHierarchyForClone(*child, list);
    }
}

// Returns the clone of source itself, so a component source yields the cloned component and not
// its GameObject. Entries already in the table are transferred and remapped again along with the
// new ones.
Object* CloneObjectImpl(Object* source, CloneRemapTable& table)
{
    if (source == nullptr)
    {
        ErrorString("The object to instantiate is null.");
        return nullptr;
    }

    TemporaryAllocator frameAllocator(&GetScratchArena());
    CloneObjectList objects{StlBaseAllocator<Object*>(&frameAllocator)};
    if (GameObject* gameObject = GameObjectToCopy(*source))
    {
        objects.reserve(kReservedHierarchyObjects);
        if (Transform* transform = static_cast<Transform*>(gameObject->FindComponentOfClass(Transform::kClassID)))
            CollectHierarchyForClone(*transform, objects);
        else
            AppendGameObjectAndComponents(*gameObject, objects);
    }
    else
    {
        objects.push_back(source);
    }

    // Marks where this call's entries begin, so a failure undoes only those. With 3 entries passed
    // in and 2 clones made, entries 3 and 4 are deleted and the table shrinks back to 3.
    const size_t firstNewEntry = table.size();
    {
        // Held over the whole loop; creation and the rollback use the variants meant for a caller
        // that already has the lock.
        ObjectIDMapLock lock;
        for (Object* original : objects)
        {
            Object* clone = Object::CreateObjectOfClass(original->ClassID(), 0, &GetNivexDefaultAllocator(),
                                                        kCreateObjectDefaultNoLock);
            if (clone == nullptr)
            {
                // A partial copy would keep references to the source's own
                // objects; no copy at all is the defined result.
                ErrorString("Could not instantiate an object of class " + Object::ClassName(original) +
                            ": the class cannot be created.");
                for (size_t i = firstNewEntry; i < table.size(); ++i)
                    DeleteObjectUnlocked(InstanceIDToObjectIfLoadedLocked(table[i].second));
                table.resize(firstNewEntry);
                return nullptr;
            }
            table.push_back(std::make_pair(original->GetInstanceID(), clone->GetInstanceID()));
        }
    }

    // The binary search below needs this order. Sorting must wait until creation is done, because
    // the rollback relies on new entries being at the end.
    std::sort(table.begin(), table.end());

    {
        BlockMemoryCacher store(frameAllocator);
        CopySerializedState(table, store);
    }

    // The transferred state still holds the sources' IDs, so remapping has to come after it. With
    // the pair (10, 52), a clone's reference to 10 becomes 52.
    for (const std::pair<int, int>& entry : table)
    {
        if (Object* clone = InstanceIDToObjectIfLoaded(entry.second))
            RemapInstanceIDs(*clone, table, kCloneRemapFunctorFlags);
    }

    const int sourceID = source->GetInstanceID();
    // The comparison ignores the second number, so the 0 is only a filler. In (10, 52), (12, 50),
    // (14, 51), source 12 finds clone 50.
    CloneRemapTable::const_iterator found =
        std::lower_bound(table.begin(), table.end(), std::make_pair(sourceID, 0),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    // A missing ID makes the search stop at the next larger one, so the key is checked as well.
    if (found == table.end() || found->first != sourceID)
        return nullptr;
    return InstanceIDToObjectIfLoaded(found->second);
}

void AwakeClonedObjects(const CloneRemapTable& table)
{
    AwakeFromLoadQueue queue;
    queue.Reserve(table.size());
    for (const std::pair<int, int>& entry : table)
    {
        Object* clone = InstanceIDToObjectIfLoaded(entry.second);
        if (clone == nullptr)
            continue;
        // Clones start without hide flags, and these are reset before any clone is awakened.
        clone->SetHideFlags(0);
        queue.Add(clone);
    }
    queue.AwakeAllUnsorted(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

Object* Instantiate(Object* source)
{
    CloneRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        RenameClone(*clone);
    // Runs after the rename, so awake code sees the final name. After a failed creation the table
    // is empty and nothing is awakened.
    AwakeClonedObjects(table);
    return clone;
}

Object* InstantiateWithRemap(Object* source, const Vector3f& position, const Quaternionf& rotation,
                             CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    RenameClone(*clone);

    GameObject* gameObject = dynamic_pptr_cast<GameObject>(clone);
    if (gameObject == nullptr)
    {
        // For a component source the clone is a component too, so the transform is reached through
        // its GameObject.
        if (Component* component = dynamic_pptr_cast<Component>(clone))
            gameObject = component->GetGameObjectPtr();
    }
    if (gameObject != nullptr)
    {
        if (Transform* transform = static_cast<Transform*>(gameObject->FindComponentOfClass(Transform::kClassID)))
        {
            transform->SetPosition(position);
            transform->SetRotation(rotation);
        }
    }
    return clone;
}

Object* InstantiateAt(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table;
    Object* clone = InstantiateWithRemap(source, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}
