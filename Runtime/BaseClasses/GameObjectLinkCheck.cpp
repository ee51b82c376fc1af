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
// is what it costs. The lists are the object's own, seen in place: walking
// them later touches the list, not the object.
struct Slot
{
    Object* object = nullptr;
    union
    {
        const GameObject::ComponentPair* components = nullptr; // of a game object
        const Transform::TransformPtr* children;               // of a transform
    };
    uint32_t listLength = 0;
    int instanceID = 0;
    int classID = 0;
    int owner = 0;  // the game object a component names
    int parent = 0; // the parent a transform names
    int listedBy = 0;
    int childOf = 0;
    ObjectKind kind = kOtherObject;
};

const uint8_t kKindNotLooked = 0xFF;

// The kind of each class met, looked up in the class tree once per class
// rather than once per object.
class ObjectKinds
{
public:
    ObjectKinds() : m_Kinds(size_t(std::max(Object::GetMaxClassID(), 0)), kKindNotLooked) {}

    ObjectKind Of(int classID)
    {
        if (classID < 0 || size_t(classID) >= m_Kinds.size())
            return KindOf(classID);
        uint8_t& kind = m_Kinds[size_t(classID)];
        if (kind == kKindNotLooked)
            kind = KindOf(classID);
        return ObjectKind(kind);
    }

private:
    static ObjectKind KindOf(int classID)
    {
        if (Object::IsClassDerivedFrom(classID, Transform::kClassID))
            return kTransform;
        if (Object::IsClassDerivedFrom(classID, Component::kClassID))
            return kComponent;
        return Object::IsClassDerivedFrom(classID, GameObject::kClassID) ? kGameObject : kOtherObject;
    }

    std::vector<uint8_t> m_Kinds;
};

// How many objects ahead of the one looked at are fetched: the objects were
// read one after another, and by the time the check runs most have left the
// cache; a few dozen misses in flight hide each other.
const size_t kPrefetchDistance = 8;

// The bytes of an object that the check reads: its class and ID at the
// start, a component's game object, a game object's list and a transform's
// parent and children within its first two cache lines and a bit.
inline void PrefetchReadFields(const Object* object)
{
    const char* bytes = reinterpret_cast<const char*>(object);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 127);
}

// The read objects by instance ID. A file's objects take one run of IDs
// (stepping by two), so the index is mostly a flat table over that run.
class ReadObjectIndex
{
public:
    explicit ReadObjectIndex(const std::vector<Object*>& objects)
    {
        int lowest = 0, highest = 0;
        bool any = false, unevenStep = false;
        ObjectKinds kinds;
        m_Slots.reserve(objects.size());
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (i + kPrefetchDistance < objects.size() && objects[i + kPrefetchDistance] != nullptr)
                PrefetchReadFields(objects[i + kPrefetchDistance]);
            Object* object = objects[i];
            if (object == nullptr)
                continue;
            m_Slots.emplace_back();
            Slot& slot = m_Slots.back();
            slot.object = object;
            slot.instanceID = object->GetInstanceID();
            slot.classID = object->ClassID();
            slot.kind = kinds.Of(slot.classID);
            if (slot.kind == kGameObject)
            {
                const GameObject::Container& list = static_cast<GameObject*>(object)->GetComponentContainer();
                slot.components = list.data();
                slot.listLength = uint32_t(list.size());
            }
            if (slot.kind == kComponent || slot.kind == kTransform)
                slot.owner = static_cast<Component*>(object)->PeekGameObjectInstanceID();
            if (slot.kind == kTransform)
            {
                Transform& transform = *static_cast<Transform*>(object);
                slot.parent = transform.PeekParentInstanceID();
                slot.children = transform.GetChildrenInternal().data();
                slot.listLength = uint32_t(transform.GetChildrenInternal().size());
            }
            m_NamedOwners += slot.owner != 0 ? 1 : 0;
            m_NamedParents += slot.parent != 0 ? 1 : 0;
            unevenStep = unevenStep || (any && (int64_t(slot.instanceID) - lowest) % 2 != 0);
            lowest = any ? std::min(lowest, slot.instanceID) : slot.instanceID;
            highest = any ? std::max(highest, slot.instanceID) : slot.instanceID;
            any = true;
        }
        m_Lowest = lowest;
        const int64_t span = any ? (int64_t(highest) - lowest) / 2 + 1 : 0;
        // IDs of both parities would share places in the flat table.
        m_Flat = !unevenStep && span <= int64_t(objects.size()) * 4 + 64;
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

    // How many read components name a game object, and transforms a parent.
    size_t NamedOwners() const { return m_NamedOwners; }
    size_t NamedParents() const { return m_NamedParents; }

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
    size_t m_NamedOwners = 0;
    size_t m_NamedParents = 0;
};

// A component goes by its game object's name, taken from the read game
// object it names: asking the component would follow its reference, which
// looks the game object up and may load it while none of them is live.
std::string NameOf(const Slot& slot, ReadObjectIndex& index)
{
    const std::string& className = Object::ClassName(slot.object);
    if (slot.kind != kComponent && slot.kind != kTransform)
        return StringPrintf("%s '%s'", className.c_str(), slot.object->GetName());
    const Slot* owner = index.Find(slot.owner);
    const char* name = owner != nullptr && owner->kind == kGameObject ? owner->object->GetName() : className.c_str();
    return StringPrintf("%s '%s'", className.c_str(), name);
}

// "the Transform of GameObject 'Gate'", or of no game object that was read.
std::string DescribeComponent(const Slot& component, ReadObjectIndex& index)
{
    const Slot* owner = index.Find(component.owner);
    const std::string& className = Object::ClassName(component.object);
    if (owner == nullptr)
        return "a " + className + " of no game object";
    return "the " + className + " of " + NameOf(*owner, index);
}

// A listed transform's children: each must name it as parent, once.
std::string CheckChildren(Slot& transform, ReadObjectIndex& index, size_t& listedChildren)
{
    for (uint32_t i = 0; i < transform.listLength; ++i)
    {
        Slot* child = index.Find(PeekReferencedInstanceID(transform.children[i]));
        if (child == nullptr)
            continue;
        if (child->kind != kTransform)
            return DescribeComponent(transform, index) + " lists " + NameOf(*child, index) + " as a child";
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
    for (uint32_t i = 0; i < gameObject.listLength; ++i)
    {
        const GameObject::ComponentPair& entry = gameObject.components[i];
        Slot* component = index.Find(PeekReferencedInstanceID(entry.component));
        if (component == nullptr)
            continue;
        if ((component->kind != kComponent && component->kind != kTransform) ||
            component->classID != entry.classID)
            return StringPrintf("%s lists %s as a component of class %d", NameOf(gameObject, index).c_str(),
                                NameOf(*component, index).c_str(), entry.classID);
        if (component->owner != gameObject.instanceID)
            return NameOf(gameObject, index) + " lists " + DescribeComponent(*component, index);
        if (component->listedBy != 0)
            return NameOf(gameObject, index) + " lists " + DescribeComponent(*component, index) +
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
    std::vector<Slot>& slots = index.Slots();
    size_t listedComponents = 0, listedChildren = 0;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // The lists are apart from the objects: a game object's a few places
        // on, and its transform's children, come in while this one is walked.
        if (i + kPrefetchDistance < slots.size() && slots[i + kPrefetchDistance].listLength != 0)
            __builtin_prefetch(slots[i + kPrefetchDistance].components);
        if (slots[i].kind != kGameObject)
            continue;
        std::string fault = CheckComponentList(slots[i], index, listedComponents, listedChildren);
        if (!fault.empty())
            return fault;
    }
    // Every listed link was checked from both ends; a link named but listed
    // nowhere is either a fault or one into an object outside these, which
    // the slow walk tells apart.
    if (listedComponents == index.NamedOwners() && listedChildren == index.NamedParents())
        return std::string();
    return FindUnlistedObject(index);
}
