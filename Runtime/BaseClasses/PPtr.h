#pragma once
// Persistent references: an object named by its instance ID, resolved through
// the instance-ID map and loaded on demand by the persistent manager.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"

// Resolves a reference without a type test: the live object, or the object the
// persistent manager loads for a positive ID. Negative IDs never load.
inline Object* DereferenceInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* live = InstanceIDToObjectIfLoaded(instanceID);
    return live != nullptr ? live : LoadPersistentObject(instanceID);
}

template <class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return Dereference() == nullptr; }

    // The referenced object, or null when it is gone or is not a T.
    T* Dereference() const { return dynamic_pptr_cast<T>(DereferenceInstanceID(m_InstanceID)); }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

private:
    int m_InstanceID;
};

// One word holding either the resolved object or the instance ID with its low
// bit set; valid IDs are even, so the two never collide.
template <class T>
class CachedPPtr
{
public:
    CachedPPtr() : m_Word(0) {}
    explicit CachedPPtr(int instanceID) { SetInstanceID(instanceID); }
    void SetInstanceID(int instanceID) { m_Word = uintptr_t(uint32_t(instanceID)) | 1u; }
    void SetObject(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    uintptr_t GetWord() const { return m_Word; }

    // Looks the object up once and keeps the answer (the pointer, or null).
    T* Resolve()
    {
        if (m_Word & 1u)
        {
            int instanceID = int(uint32_t(m_Word & ~uintptr_t(1)));
            m_Word = reinterpret_cast<uintptr_t>(dynamic_pptr_cast<T>(DereferenceInstanceID(instanceID)));
        }
        return reinterpret_cast<T*>(m_Word);
    }

private:
    uintptr_t m_Word;
};
