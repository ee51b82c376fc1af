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
enum ObjectKind : uint8_t
{
    kOtherObject,
    kGameObject,
    kComponent,
    kTransform,
};

// What the check needs of one read object, taken in one look at it: the
// check runs in every level load, and the objects' memory, not the tests,
// is what it costs.
struct Slot
{
    Object* object = nullptr;
    int instanceID = 0;
    int owner = 0;  // the game object a component names
    int parent = 0; // the parent a transform names
    int listedBy = 0;
    int childOf = 0;
    ObjectKind kind = kOtherObject;
};

ObjectKind KindOf(int classID)
{
    if (Object::IsClassDerivedFrom(classID, Transform::kClassID))
        return kTransform;
    if (Object::IsClassDerivedFrom(classID, Component::kClassID))
        return kComponent;
    return Object::IsClassDerivedFrom(classID, GameObject::kClassID) ? kGameObject : kOtherObject;
}

// The read objects by instance ID. A file's objects take one run of IDs
// (stepping by two), so the index is mostly a flat table over that run.
class ReadObjectIndex
{
public:
    explicit ReadObjectIndex(const std::vector<Object*>& objects)
    {
        int lowest = 0, highest = 0;
        bool any = false;
        m_Slots.reserve(objects.size());
        for (Object* object : objects)
        {
            if (object == nullptr)
                continue;
            Slot slot;
            slot.object = object;
            slot.instanceID = object->GetInstanceID();
            slot.kind = KindOf(object->ClassID());
            if (slot.kind == kComponent || slot.kind == kTransform)
                slot.owner = static_cast<Component*>(object)->PeekGameObjectInstanceID();
            if (slot.kind == kTransform)
                slot.parent = static_cast<Transform*>(object)->PeekParentInstanceID();
            lowest = any ? std::min(lowest, slot.instanceID) : slot.instanceID;
            highest = any ? std::max(highest, slot.instanceID) : slot.instanceID;
            any = true;
            m_Slots.push_back(slot);
        }
        m_Lowest = lowest;
        const int64_t span = any ? (int64_t(highest) - lowest) / 2 + 1 : 0;
        m_Flat = span <= int64_t(objects.size()) * 4 + 64;
        if (m_Flat)
            m_Flats.assign(size_t(span), -1);
        for (size_t i = 0; i < m_Slots.size(); ++i)
        {
            if (m_Flat)
                m_Flats[size_t((int64_t(m_Slots[i].instanceID) - lowest) / 2)] = int(i);
            else
                m_Sparse[m_Slots[i].instanceID] = int(i);
        }
    }

    std::vector<Slot>& Slots() { return m_Slots; }

    Slot* Find(int instanceID)
    {
        if (instanceID == 0)
            return nullptr;
        int at = -1;
        if (m_Flat)
        {
            const int64_t offset = int64_t(instanceID) - m_Lowest;
            if (offset >= 0 && offset % 2 == 0 && size_t(offset / 2) < m_Flats.size())
                at = m_Flats[size_t(offset / 2)];
        }
        else
        {
            std::unordered_map<int, int>::const_iterator found = m_Sparse.find(instanceID);
            at = found != m_Sparse.end() ? found->second : -1;
        }
        return at >= 0 ? &m_Slots[size_t(at)] : nullptr;
    }

private:
    std::vector<Slot> m_Slots;
    int m_Lowest = 0;
    bool m_Flat = true;
    std::vector<int> m_Flats;
    std::unordered_map<int, int> m_Sparse;
};

std::string NameOf(const Object& object)
{
    return StringPrintf("%s '%s'", Object::ClassName(&object).c_str(), object.GetName());
}

// "the Transform of GameObject 'Gate'", or of no game object that was read.
std::string DescribeComponent(const Slot& component, ReadObjectIndex& index)
{
    const Slot* owner = index.Find(component.owner);
    const std::string& className = Object::ClassName(component.object);
    if (owner == nullptr)
        return "a " + className + " of no game object";
    return "the " + className + " of " + NameOf(*owner->object);
}

// A listed transform's children: each must name it as parent, once.
std::string CheckChildren(Slot& transform, ReadObjectIndex& index, size_t& listedChildren)
{
    for (const Transform::TransformPtr& reference :
         static_cast<Transform*>(transform.object)->GetChildrenInternal())
    {
        Slot* child = index.Find(PeekReferencedInstanceID(reference));
        if (child == nullptr)
            continue;
        if (child->kind != kTransform)
            return DescribeComponent(transform, index) + " lists " + NameOf(*child->object) + " as a child";
        if (child->parent != transform.instanceID)
            return DescribeComponent(transform, index) + " lists a child of another parent";
        if (child->childOf != 0)
            return DescribeComponent(*child, index) + " is listed as a child twice";
        child->childOf = transform.instanceID;
        ++listedChildren;
    }
    return std::string();
}

std::string CheckComponentList(Slot& gameObject, ReadObjectIndex& index, size_t& listedComponents,
                               size_t& listedChildren)
{
    for (const GameObject::ComponentPair& entry :
         static_cast<GameObject*>(gameObject.object)->GetComponentContainer())
    {
        Slot* component = index.Find(PeekReferencedInstanceID(entry.component));
        if (component == nullptr)
            continue;
        if ((component->kind != kComponent && component->kind != kTransform) ||
            component->object->ClassID() != entry.classID)
            return StringPrintf("%s lists %s as a component of class %d", NameOf(*gameObject.object).c_str(),
                                NameOf(*component->object).c_str(), entry.classID);
        if (component->owner != gameObject.instanceID)
            return NameOf(*gameObject.object) + " lists " + DescribeComponent(*component, index);
        if (component->listedBy != 0)
            return NameOf(*gameObject.object) + " lists " + DescribeComponent(*component, index) +
                   " a second time";
        component->listedBy = gameObject.instanceID;
        ++listedComponents;
        if (component->kind == kTransform)
        {
            std::string fault = CheckChildren(*component, index, listedChildren);
            if (!fault.empty())
                return fault;
        }
    }
    return std::string();
}

// The component or transform that names a game object or parent which does
// not list it back: only looked for when the counts say there may be one.
std::string FindUnlistedObject(ReadObjectIndex& index)
{
    for (Slot& slot : index.Slots())
    {
        const Slot* owner = index.Find(slot.owner);
        if (owner != nullptr && owner->kind == kGameObject && slot.listedBy != slot.owner)
            return DescribeComponent(slot, index) + " is not in that game object's list";
        const Slot* parent = index.Find(slot.parent);
        if (parent != nullptr && parent->kind == kTransform && slot.childOf != slot.parent)
            return DescribeComponent(slot, index) + " names a parent that does not list it";
    }
    return std::string();
}
} // namespace

std::string FindBrokenGameObjectLink(const std::vector<Object*>& objects)
{
    ReadObjectIndex index(objects);
    size_t namedOwners = 0, namedParents = 0;
    for (const Slot& slot : index.Slots())
    {
        namedOwners += slot.owner != 0 ? 1 : 0;
        namedParents += slot.parent != 0 ? 1 : 0;
    }
    size_t listedComponents = 0, listedChildren = 0;
    for (Slot& slot : index.Slots())
    {
        if (slot.kind != kGameObject)
            continue;
        std::string fault = CheckComponentList(slot, index, listedComponents, listedChildren);
        if (!fault.empty())
            return fault;
    }
    // Every listed link was checked from both ends; a link named but listed
    // nowhere is either a fault or one into an object outside these, which
    // the slow walk tells apart.
    if (listedComponents == namedOwners && listedChildren == namedParents)
        return std::string();
    return FindUnlistedObject(index);
}
