#include "Runtime/BaseClasses/GameObjectLinkCheck.h"

#include <algorithm>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The read objects by instance ID, each with the game object that lists it.
// A file's objects take one run of IDs, so the index is mostly a flat table
// over that run: the check stays a small part of a level load.
class ReadObjectIndex
{
public:
    explicit ReadObjectIndex(const std::vector<Object*>& objects)
    {
        int lowest = 0, highest = 0;
        bool any = false;
        for (Object* object : objects)
        {
            if (object == nullptr)
                continue;
            const int id = object->GetInstanceID();
            lowest = any ? std::min(lowest, id) : id;
            highest = any ? std::max(highest, id) : id;
            any = true;
        }
        m_Lowest = lowest;
        const int64_t span = any ? (int64_t(highest) - lowest) / 2 + 1 : 0;
        m_Flat = span <= int64_t(objects.size()) * 4 + 64;
        if (m_Flat)
            m_Slots.assign(size_t(span), Slot());
        for (Object* object : objects)
        {
            if (object == nullptr)
                continue;
            if (m_Flat)
                m_Slots[size_t((int64_t(object->GetInstanceID()) - lowest) / 2)].object = object;
            else
                m_Sparse[object->GetInstanceID()].object = object;
        }
    }

    Object* Find(int instanceID)
    {
        Slot* slot = SlotOf(instanceID);
        return slot != nullptr ? slot->object : nullptr;
    }
    // The game object that lists the read object, 0 for none.
    int ListedBy(int instanceID)
    {
        Slot* slot = SlotOf(instanceID);
        return slot != nullptr ? slot->listedBy : 0;
    }
    // False when another game object listed it first.
    bool SetListedBy(int instanceID, int gameObjectID)
    {
        Slot* slot = SlotOf(instanceID);
        if (slot == nullptr || slot->listedBy != 0)
            return false;
        slot->listedBy = gameObjectID;
        return true;
    }

private:
    struct Slot
    {
        Object* object = nullptr;
        int listedBy = 0;
    };

    Slot* SlotOf(int instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        if (!m_Flat)
        {
            std::unordered_map<int, Slot>::iterator found = m_Sparse.find(instanceID);
            return found != m_Sparse.end() ? &found->second : nullptr;
        }
        const int64_t offset = int64_t(instanceID) - m_Lowest;
        if (offset < 0 || offset % 2 != 0 || size_t(offset / 2) >= m_Slots.size())
            return nullptr;
        Slot& slot = m_Slots[size_t(offset / 2)];
        return slot.object != nullptr ? &slot : nullptr;
    }

    int m_Lowest = 0;
    bool m_Flat = true;
    std::vector<Slot> m_Slots;
    std::unordered_map<int, Slot> m_Sparse;
};

std::string NameOf(const Object& object)
{
    return StringPrintf("%s '%s'", Object::ClassName(&object).c_str(), object.GetName());
}

// "the Transform of GameObject 'Gate'", or of no game object that was read.
std::string DescribeComponent(const Component& component, ReadObjectIndex& index)
{
    const Object* owner = index.Find(component.PeekGameObjectInstanceID());
    if (owner == nullptr)
        return "a " + Object::ClassName(&component) + " of no game object";
    return "the " + Object::ClassName(&component) + " of " + NameOf(*owner);
}

std::string CheckComponentList(GameObject& gameObject, ReadObjectIndex& index)
{
    const int gameObjectID = gameObject.GetInstanceID();
    for (const GameObject::ComponentPair& entry : gameObject.GetComponentContainer())
    {
        const int componentID = PeekReferencedInstanceID(entry.component);
        Object* object = index.Find(componentID);
        if (object == nullptr)
            continue;
        Component* component = dynamic_pptr_cast<Component>(object);
        if (component == nullptr || object->ClassID() != entry.classID)
            return StringPrintf("%s lists %s as a component of class %d", NameOf(gameObject).c_str(),
                                NameOf(*object).c_str(), entry.classID);
        if (component->PeekGameObjectInstanceID() != gameObjectID)
            return NameOf(gameObject) + " lists " + DescribeComponent(*component, index);
        if (!index.SetListedBy(componentID, gameObjectID))
            return NameOf(gameObject) + " lists " + DescribeComponent(*component, index) + " a second time";
    }
    return std::string();
}

bool ListsChild(Transform& parent, int childID)
{
    for (const Transform::TransformPtr& child : parent.GetChildrenInternal())
    {
        if (PeekReferencedInstanceID(child) == childID)
            return true;
    }
    return false;
}

std::string CheckHierarchy(Transform& transform, ReadObjectIndex& index)
{
    const int transformID = transform.GetInstanceID();
    if (Transform* parent = dynamic_pptr_cast<Transform>(index.Find(transform.PeekParentInstanceID())))
    {
        if (!ListsChild(*parent, transformID))
            return DescribeComponent(transform, index) + " names a parent that does not list it";
    }
    for (const Transform::TransformPtr& childReference : transform.GetChildrenInternal())
    {
        Object* object = index.Find(PeekReferencedInstanceID(childReference));
        if (object == nullptr)
            continue;
        Transform* child = dynamic_pptr_cast<Transform>(object);
        if (child == nullptr)
            return DescribeComponent(transform, index) + " lists " + NameOf(*object) + " as a child";
        if (child->PeekParentInstanceID() != transformID)
            return DescribeComponent(transform, index) + " lists a child of another parent";
    }
    return std::string();
}
} // namespace

std::string FindBrokenGameObjectLink(const std::vector<Object*>& objects)
{
    ReadObjectIndex index(objects);
    for (Object* object : objects)
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            std::string fault = CheckComponentList(*gameObject, index);
            if (!fault.empty())
                return fault;
        }
    }
    for (Object* object : objects)
    {
        Component* component = dynamic_pptr_cast<Component>(object);
        if (component == nullptr)
            continue;
        const int ownerID = component->PeekGameObjectInstanceID();
        if (index.Find(ownerID) != nullptr && index.ListedBy(component->GetInstanceID()) != ownerID)
            return DescribeComponent(*component, index) + " is not in that game object's list";
        if (Transform* transform = dynamic_pptr_cast<Transform>(component))
        {
            std::string fault = CheckHierarchy(*transform, index);
            if (!fault.empty())
                return fault;
        }
    }
    return std::string();
}
