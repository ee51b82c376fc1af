#pragma once
// The list of objects to load before a level: stored at local ID 1 of the
// level's shared-assets file, read by the level operation of the preload
// manager.

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode);

    std::vector<PPtr<Object>> m_Assets;
};
