#pragma once
// Bulk operations over the instance-ID map for the steps of a level load and
// the collection of unused assets: room for a whole level's objects made
// before they are entered, and walks that hand out each live object with the
// class ID the map keeps beside it, so that a walk over tens of thousands of
// objects makes no virtual call to learn their classes. Main thread; a
// caller on another thread holds the ID-map lock.

#include <cstddef>
#include <vector>

class Object;

struct LoadedObject
{
    Object* object;
    int classID;
};

// The live object of an instance ID with its class ID; a null object and
// class -1 when the ID is not in memory. Nothing is loaded.
LoadedObject LookUpLoadedObject(int instanceID);

// Makes room for count more objects, so that entering them rehashes the map
// at most once, here, instead of growing it step by step (after a level was
// destroyed, the map would first shrink and then regrow for the next one).
// The caller holds the ID-map lock.
void ReserveInstanceIDMapFor(size_t count);

// Every live object of classID or a class derived from it, in the map's
// iteration order (the order of Object::FindObjectsOfClassID), appended.
void CollectLoadedObjectsOfClass(int classID, std::vector<LoadedObject>& out);

// The number of live objects in the map: Object::FindObjectsOfClassID of
// class 0 without the walk.
size_t LoadedObjectCount();
