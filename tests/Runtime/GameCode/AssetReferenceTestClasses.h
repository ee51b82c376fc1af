#pragma once
// Small stand-ins for materials, textures and renderers: just the reference
// fields the cloning and unloading tests need, each with its transfer. They
// are registered under class IDs the engine leaves free, found at run time,
// so that the registry creates them by class like any engine class.

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"

#define NIVEX_TEST_OBJECT_TRANSFERS()                                                                        \
    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }               \
    void VirtualTransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }                 \
    void VirtualTransferRemap(ReferenceRemapTransfer& transfer) override { Transfer(transfer); }

// A material: a named asset referring to a texture.
class TestMaterial : public NamedObject
{
public:
    typedef NamedObject Super;
    static inline int s_ClassID = 0;
    using NamedObject::NamedObject;
    int ClassID() const override { return s_ClassID; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER_BASE_CLASS(transfer);
        transfer.Transfer(m_Texture, "m_Texture");
    }
    NIVEX_TEST_OBJECT_TRANSFERS()

    PPtr<Object> m_Texture;
};

// A texture: its class asks the unused-asset walk not to follow its
// references, so the one it holds does not keep anything alive.
class TestTexture : public NamedObject
{
public:
    typedef NamedObject Super;
    static inline int s_ClassID = 0;
    using NamedObject::NamedObject;
    int ClassID() const override { return s_ClassID; }
    bool IgnoreInUnusedAssetWalk() const override { return true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER_BASE_CLASS(transfer);
        transfer.Transfer(m_Reference, "m_Reference");
    }
    NIVEX_TEST_OBJECT_TRANSFERS()

    PPtr<Object> m_Reference;
};

// A renderer: its material reference is kept by copies (as every material
// reference is); its target is an ordinary reference. Awake runs an optional
// probe so tests can look at the world at that moment.
class TestRenderer : public Component
{
public:
    typedef Component Super;
    static inline int s_ClassID = 0;
    static inline std::function<void(TestRenderer&)> s_OnAwake;
    using Component::Component;
    int ClassID() const override { return s_ClassID; }

    void Awake(AwakeFromLoadMode mode) override
    {
        Component::Awake(mode);
        awakeMode = int(mode);
        if (s_OnAwake)
            s_OnAwake(*this);
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER_BASE_CLASS(transfer);
        transfer.Transfer(m_Material, "m_Material", kKeepReferenceOnRemap);
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Value, "m_Value");
    }
    NIVEX_TEST_OBJECT_TRANSFERS()

    PPtr<Object> m_Material;
    PPtr<Object> m_Target;
    int m_Value = 0;
    int awakeMode = -1;  // not serialized
};

#undef NIVEX_TEST_OBJECT_TRANSFERS

namespace AssetReferenceTestClassesDetail
{
template <class T>
Object* Factory(BaseAllocator* allocator, ObjectCreationMode mode)
{
    void* memory = allocator->Allocate(sizeof(T));
    return memory != nullptr ? new (memory) T(allocator, mode) : nullptr;
}

// Class IDs 197..199 belong to the probe classes other tests register on
// their first use; taken here first, those tests would find their ID in use
// and produce these classes in place of their probes.
const int kFirstOnDemandProbeClassID = 197;

// Registers T under the highest free class ID below the probes' ones,
// unless it is still registered.
template <class T>
bool RegisterUnderFreeClassID(const char* name, int baseClassID)
{
    const ClassInfo* info = T::s_ClassID != 0 ? Object::FindClassInfo(T::s_ClassID) : nullptr;
    if (info != nullptr && info->className == name)
        return false;
    for (int classID = std::min(Object::GetMaxClassID(), kFirstOnDemandProbeClassID) - 1; classID > 0; --classID)
    {
        if (Object::FindClassInfo(classID) != nullptr)
            continue;
        Object::AddClassInfo(classID, baseClassID, name, int(sizeof(T)), &Factory<T>, false);
        T::s_ClassID = classID;
        return true;
    }
    return false;
}
} // namespace AssetReferenceTestClassesDetail

inline void EnsureAssetReferenceTestClasses()
{
    using namespace AssetReferenceTestClassesDetail;
    EnsureEngineClassRegistry();
    bool added = RegisterUnderFreeClassID<TestMaterial>("TestMaterial", NamedObject::kClassID);
    added |= RegisterUnderFreeClassID<TestTexture>("TestTexture", NamedObject::kClassID);
    added |= RegisterUnderFreeClassID<TestRenderer>("TestRenderer", Component::kClassID);
    if (added)
        Object::SetupClassRegistry();
    if (GetMessageHandler().GetClassCount() == 0)
        GameObject::BuildClassMessageTable();
}

template <class T>
T* NewTestAsset(const char* name)
{
    T* asset = static_cast<T*>(Object::CreateObjectOfClass(T::s_ClassID));
    asset->SetName(name);
    return asset;
}
