#pragma once
// Deletes every loaded object that came from a file, so that a test that
// read files (built-in resources, levels) leaves none behind for the next.

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"

inline void DeleteLoadedPersistentObjects()
{
    std::vector<Object*> loaded;
    Object::FindObjectsOfClassID(Object::kClassID, &loaded);
    std::vector<int> ids;
    for (Object* object : loaded)
        if (object->IsPersistent())
            ids.push_back(object->GetInstanceID());
    for (int id : ids)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DeleteObject(object);
}
