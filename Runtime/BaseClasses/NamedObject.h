#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

// Base of named assets: meshes, materials, textures, clips, fonts.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only when the name differs byte-wise, so an unchanged name keeps its storage.
    void SetName(const char* name) override;

protected:
    ObjectString m_Name;
};
