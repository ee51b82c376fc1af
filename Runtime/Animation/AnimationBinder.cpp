/*
 * Turns what a curve names into something a float, vector or quaternion can be written to, and
 * does those writes. For a set of keys, BindCurves runs BindCurve on each one: it finds the
 * transform and the component, and ResolveAttribute then fills a BoundCurve with an address, a
 * script field offset or a packed material kind. BindCurves also merges material slots, drops
 * failed keys and marks animated transforms. WriteFieldValue and WriteMaterialValue later consume
 * the results. SampleAnimation takes the same path for a single clip, but binds each curve on the
 * spot and keeps nothing. One shared binder holds the type trees between calls.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kTransformClassID = 4;
// Curves of this class are looked up on the game object's renderer, so the component they bind to
// is a Renderer and not a Material.
const int kMaterialClassID = 21;
const int kRendererClassID = 25;
const int kScriptClassID = 114;

// ResolveAttribute, ChannelBitOf and SampleAnimation must agree on these exact texts, since
// attributes are matched by strcmp.
const char kRotationAttribute[] = "m_LocalRotation";
const char kPositionAttribute[] = "m_LocalPosition";
const char kScaleAttribute[] = "m_LocalScale";

// Owned here: created on first use by AnimationBinderInstance and deleted at process exit by
// FreeBinder.
AnimationBinder* gBinder = nullptr;

void FreeBinder()
{
    // Cleared after the delete, so a later AnimationBinderInstance call would build a new binder
    // instead of returning a dangling one.
    delete gBinder;
    gBinder = nullptr;
}

int BindKindFromTypeName(const TypeTreeNode& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindBool;
    // A UInt8 is taken as a bool only when this meta flag bit is set; a plain UInt8 stays unbound,
    // as do ints, strings and nested types.
    if (node.m_Type == "UInt8" && (node.m_MetaFlag & 0x100))
        return kBindBool;
    return kUnbound;
}

int ChannelBitOf(const char* attribute)
{
    if (std::strcmp(attribute, kRotationAttribute) == 0)
        return kRotationChanged;
    if (std::strcmp(attribute, kPositionAttribute) == 0)
        return kPositionChanged;
    if (std::strcmp(attribute, kScaleAttribute) == 0)
        return kScaleChanged;
    // Zero leaves the caller's mask unchanged when it is OR-ed in, so other transform attributes
    // add no channel.
    return 0;
}

// Lists only the topmost animated transform of each branch. If A has the child B, B has the child
// C, and B and C are both marked, only B is added, because the walk stops there.
void CollectAnimatedRoots(Transform& transform, std::vector<Transform*>& roots)
{
    if (transform.IsAnimated())
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectAnimatedRoots(*child, roots);
}
} // namespace

uint32_t ElfHash(const char* text)
{
    uint32_t hash = 0;
    // Read as unsigned bytes, so characters above 127 add their value instead of a sign-extended
    // negative one.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        hash = (hash << 4) + *p;
        // The top four bits are folded back into bits 4-7 and then cleared, so the hash fits in 28
        // bits after each character and the next shift by four loses nothing. For "ab" it goes
        // 0x61, then 0x610 + 0x62 = 0x672.
        const uint32_t high = hash & 0xF0000000u;
        if (high != 0)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

uint32_t CurveBindingHash(const std::string& path, const std::string& attribute, int classID)
{
    // The script takes no part in the hash, so equal fields of two scripts collide here and are
    // told apart by CurveIDEqual. Equal path and attribute texts cancel out and leave just the
    // class ID, which is one way to reach a reserved value.
    uint32_t hash = ElfHash(path.c_str()) ^ ElfHash(attribute.c_str()) ^ uint32_t(classID);
    return hash < 2 ? 2 : hash;
}

bool CurveIDEqual::operator()(const CurveID& a, const CurveID& b) const
{
    // The hash goes first because it is the cheapest test, and because it ends a comparison with a
    // reserved key at once when the other key's hash comes from CurveBindingHash. Texts are
    // compared by content, so keys may point at different copies of the same string.
    return a.hash == b.hash && a.classID == b.classID && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0 && a.script == b.script;
}

void InitCurveIDSet(CurveIDSet& set)
{
    CurveID empty;
    empty.hash = 0;
    // dense_hash_set needs its empty key before any insertion or resize, and its deleted key
    // before any erase, which BindCurves does for keys that fail to bind.
    set.set_empty_key(empty);
    CurveID deleted;
    deleted.hash = 1;
    set.set_deleted_key(deleted);
    set.resize(1024);
}

AnimationBinder& AnimationBinderInstance()
{
    if (gBinder == nullptr)
    {
        gBinder = new AnimationBinder();
        std::atexit(&FreeBinder);
    }
    return *gBinder;
}

AnimationBinder::~AnimationBinder()
{
    for (auto& entry : m_TypeTrees)
        delete entry.second;
}

// The returned tree belongs to the binder and lives as long as it does. The first component seen
// of a class supplies the tree for all later ones, which works because native field offsets are
// the same for each object of the class.
const TypeTreeNode* AnimationBinder::GetTypeTree(Component& component)
{
    const int classID = component.ClassID();
    auto found = m_TypeTrees.find(classID);
    if (found != m_TypeTrees.end())
        return found->second;
    TypeTreeNode* tree = new TypeTreeNode();
    GenerateTypeTree(component, *tree);
    m_TypeTrees[classID] = tree;
    return tree;
}

// Examples: "[2]._Color.g" gives index 2, property "_Color", a vector component and component 1;
// "_Color" alone gives index 0 and a plain float. On false the outputs may already be partly
// written, so callers must ignore them.
bool ParseMaterialAttribute(const char* attribute, int32_t& materialIndex, std::string& property, int& kind,
                            int& component)
{
    const char* p = attribute;
    materialIndex = 0;
    if (*p == '[')
    {
        // Rejects a missing bracket, an empty "[]" and a bracket not followed by a dot. Reading
        // close[1] is within the string, since at worst it is the terminator.
        const char* close = std::strchr(p, ']');
        if (close == nullptr || close == p + 1 || close[1] != '.')
            return false;
        // strtoll would also accept leading spaces and a sign, so "[-1]" has to be turned away
        // here.
        for (const char* d = p + 1; d < close; ++d)
            if (*d < '0' || *d > '9')
                return false;
        // strtoll reports overflow through errno but does not reset it on success, so a stale
        // value would reject a good index.
        errno = 0;
        const long long value = std::strtoll(p + 1, nullptr, 10);
        // Digits that do not fit a 32-bit int name no material.
        if (errno != 0 || value > INT_MAX)
            return false;
        materialIndex = int32_t(value);
        p = close + 2;
    }
    // The property name ends at the first dot after the index; all that follows is the suffix.
    const char* dot = std::strchr(p, '.');
    if (dot == nullptr)
    {
        property = p;
        kind = kBindMaterialFloat;
        component = 0;
        return !property.empty();
    }
    property.assign(p, dot);
    const char* suffix = dot + 1;
    // Scale and offset suffixes carry their axis at the very end: "_MainTex.offset.y" starts its
    // suffix with 'o' and ends in 'y', giving component 3. The four components are scale x, scale
    // y, offset x, offset y.
    const char last = attribute[std::strlen(attribute) - 1];
    switch (suffix[0])
    {
        case 'x': case 'r': component = 0; break;
        case 'y': case 'g': component = 1; break;
        case 'z': case 'b': component = 2; break;
        case 'w': case 'a': component = 3; break;
        case 's': kind = kBindMaterialTextureScaleOffset; component = last == 'x' ? 0 : 1; return true;
        case 'o': kind = kBindMaterialTextureScaleOffset; component = last == 'x' ? 2 : 3; return true;
        default: return false;
    }
    kind = kBindMaterialVectorComponent;
    // A lone "r" is the red component, while a longer suffix starting with 'r' means rotation, so
    // the case above cannot decide by the first letter alone.
    if (suffix[0] == 'r' && suffix[1] != 0)
    {
        kind = kBindMaterialTextureRotation;
        component = 0;
    }
    return true;
}

// Fills the bound curve for a component already found. The component is stored before the
// attribute is known to resolve, so the bound curve means nothing when this returns false. A
// transform attribute outside the three channels falls through to the type tree lookup.
bool AnimationBinder::ResolveAttribute(int classID, Component& component, const char* attribute, BoundCurve& bound,
                                       int32_t* materialIndex)
{
    bound.component = &component;
    bound.scriptField = false;
    if (classID == kTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(component);
        if (std::strcmp(attribute, kPositionAttribute) == 0)
        {
            bound.kind = kBindPosition;
            bound.target = &transform.GetLocalPositionForAnimation();
            return true;
        }
        if (std::strcmp(attribute, kScaleAttribute) == 0)
        {
            bound.kind = kBindScale;
            bound.target = &transform.GetLocalScaleForAnimation();
            return true;
        }
        if (std::strcmp(attribute, kRotationAttribute) == 0)
        {
            bound.kind = kBindRotation;
            bound.target = &transform.GetLocalRotationForAnimation();
            return true;
        }
    }
    else if (classID == kMaterialClassID)
    {
        int32_t index = 0;
        std::string property;
        int kind = 0;
        int part = 0;
        if (!ParseMaterialAttribute(attribute, index, property, kind, part))
            return false;
        FastPropertyName name(property.c_str());
        // Kind, property and component share one word. Kind 7 with property index 5 and component
        // 2 packs to 0x20000057.
        bound.kind = PackMaterialKind(kind, name.index, part);
        // The slot is not known here: BindCurves replaces this null with a slot index, while
        // SampleAnimation builds its own slot from materialIndex.
        bound.target = nullptr;
        if (materialIndex != nullptr)
            *materialIndex = index;
        return true;
    }

    const TypeTreeNode* node = nullptr;
    // Declared at function scope because node points into it until the end of the function.
    TypeTreeNode scriptTree;
    MonoObject* instance = nullptr;
    if (classID == kScriptClassID)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
        if (behaviour == nullptr || !behaviour->HasInstance())
            return false;
        instance = behaviour->GetInstance();
        // Built anew for each bind, because the tree's direct pointers refer to this very instance
        // and would be wrong for another one.
        GenerateTypeTree(component, scriptTree);
        node = FindTypeTreeChild(scriptTree, attribute);
    }
    else
    {
        node = FindTypeTreeChild(*GetTypeTree(component), attribute);
    }
    if (node == nullptr)
        return false;
    const int kind = BindKindFromTypeName(*node);
    if (kind == kUnbound)
        return false;
    // A non-negative offset marks a field inside the native component, whose address can be stored
    // directly.
    if (node->m_ByteOffset >= 0)
    {
        bound.target = reinterpret_cast<uint8_t*>(&component) + node->m_ByteOffset;
    }
    else if (instance != nullptr && node->m_DirectPtr != nullptr)
    {
        // The pointer is kept as an offset so that it can be applied to whichever instance the
        // behaviour has later. An instance at 0x1000 of size 0x40 with a field at 0x1010 gives
        // 0x10; a field outside the object, such as at 0x1040, does not bind. Testing address <
        // start first keeps the unsigned subtraction from wrapping.
        const uintptr_t start = reinterpret_cast<uintptr_t>(instance);
        const uintptr_t address = reinterpret_cast<uintptr_t>(node->m_DirectPtr);
        const uintptr_t size = uintptr_t(mono_class_instance_size(mono_object_get_class(instance)));
        if (address < start || address - start >= size)
            return false;
        bound.target = reinterpret_cast<void*>(address - start);
        bound.scriptField = true;
    }
    else
    {
        return false;
    }
    bound.kind = uint32_t(kind);
    return true;
}

bool AnimationBinder::BindCurve(const CurveID& id, Transform& root, BoundCurve& bound, Transform** boundTransform,
                                int32_t* materialIndex)
{
    // An empty path means the animated object itself.
    Transform* transform = id.path[0] == 0 ? &root : root.FindByPath(id.path);
    if (transform == nullptr)
        return false;
    GameObject* gameObject = transform->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Component* component = nullptr;
    if (id.classID == kMaterialClassID)
        component = gameObject->FindComponentOfClass(kRendererClassID);
    else if (id.classID == kScriptClassID)
        component = gameObject->FindComponentOfScriptClass(kScriptClassID, id.script);
    else if (id.classID == kTransformClassID)
        component = transform;
    else
        component = gameObject->FindComponentOfClass(id.classID);
    if (component == nullptr)
        return false;
    if (!ResolveAttribute(id.classID, *component, id.attribute, bound, materialIndex))
        return false;
    // Written only on success, so the caller's pointer is unchanged when the key does not bind.
    if (boundTransform != nullptr)
        *boundTransform = transform;
    return true;
}

// Covers the whole hierarchy, including branches no current curve reaches, since those may hold
// marks from an earlier binding.
void ClearAnimatedMarks(Transform& root)
{
    root.SetAnimated(false);
    for (int i = 0; i < root.GetChildrenCount(); ++i)
        if (Transform* child = root.GetChild(i))
            ClearAnimatedMarks(*child);
}

void AnimationBinder::BindCurves(CurveIDSet& set, GameObject& root, std::vector<BoundCurve>& bound,
                                 std::vector<MaterialSlot>& materialSlots, std::vector<Transform*>& animatedRoots,
                                 int& channelBits)
{
    // The keys' indices must be distinct and run from 0 to set.size() - 1, as each one is used
    // directly as a position in this list.
    bound.assign(set.size(), BoundCurve());
    animatedRoots.clear();
    channelBits = 0;
    Transform* rootTransform = root.QueryComponent<Transform>();
    if (rootTransform == nullptr)
    {
        set.clear();
        bound.clear();
        return;
    }
    // Must come before the loop: old marks would otherwise be picked up by CollectAnimatedRoots at
    // the end.
    ClearAnimatedMarks(*rootTransform);

    // Failed keys are gathered and erased after the walk, so the set is not changed while it is
    // being iterated. Their entries in the bound list keep the kind kUnbound, which the compaction
    // below relies on.
    std::vector<CurveID> erased;
    for (CurveIDSet::iterator it = set.begin(); it != set.end(); ++it)
    {
        const CurveID& id = *it;
        BoundCurve result;
        Transform* transform = nullptr;
        int32_t materialIndex = 0;
        if (!BindCurve(id, *rootTransform, result, &transform, &materialIndex))
        {
            erased.push_back(id);
            continue;
        }
        if (id.classID == kTransformClassID)
        {
            transform->SetAnimated(true);
            channelBits |= ChannelBitOf(id.attribute);
        }
        // The material kinds have the highest numbers, so one comparison covers all four.
        if (BindKindOf(result.kind) >= kBindMaterialFloat)
        {
            MaterialSlot slot;
            slot.materialIndex = materialIndex;
            slot.renderer = static_cast<Renderer*>(result.component);
            size_t position = 0;
            // Curves on the same renderer and material index share one slot, as "_Color.r" and
            // "_Color.g" do. The search is linear over the slots found so far.
            while (position < materialSlots.size() && !(materialSlots[position] == slot))
                ++position;
            if (position == materialSlots.size())
                materialSlots.push_back(slot);
            // An index and not an address, because materialSlots may reallocate as it grows. It
            // must not be dereferenced as a pointer.
            result.target = reinterpret_cast<void*>(position);
        }
        bound[size_t(id.index)] = result;
    }

    if (!erased.empty())
    {
        for (const CurveID& id : erased)
            set.erase(id);
        if (set.empty())
        {
            bound.clear();
        }
        else
        {
            // Keep the remaining targets in their order and renumber their keys.
            std::vector<int> newIndex(bound.size(), -1);
            std::vector<BoundCurve> compacted;
            compacted.reserve(set.size());
            for (size_t i = 0; i < bound.size(); ++i)
            {
                if (bound[i].kind == kUnbound)
                    continue;
                // With three targets of which the middle one failed, newIndex becomes 0, -1, 1,
                // and the key that held index 2 now holds 1.
                newIndex[i] = int(compacted.size());
                compacted.push_back(bound[i]);
            }
            // Changing the index in place is allowed because neither the hash nor the equality
            // test reads it. Each key left in the set was bound, so none is given -1.
            for (CurveIDSet::iterator it = set.begin(); it != set.end(); ++it)
                it->index = newIndex[size_t(it->index)];
            bound.swap(compacted);
        }
    }
    // Runs after all keys are bound, since the marks it reads are set in the loop above.
    CollectAnimatedRoots(*rootTransform, animatedRoots);
}

// Meant for float and bool curves only: for a material kind, target is a slot index and would come
// back as a bogus address.
void* ResolveFieldAddress(const BoundCurve& bound)
{
    if (!bound.scriptField)
        return bound.target;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(bound.component);
    MonoObject* instance = behaviour->GetInstance();
    if (instance == nullptr)
        return nullptr;
    // Checked again at each write, because the current instance need not be the one the offset was
    // measured in.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(bound.target);
    if (offset >= uintptr_t(mono_class_instance_size(mono_object_get_class(instance))))
        return nullptr;
    return reinterpret_cast<uint8_t*>(instance) + offset;
}

bool WriteFieldValue(const BoundCurve& bound, float value)
{
    void* address = ResolveFieldAddress(bound);
    if (address == nullptr)
        return false;
    // Any kind other than float is stored as a one-byte bool: 0.0005 gives 0, while 0.5 and -0.5
    // both give 1.
    if (BindKindOf(bound.kind) == kBindFloat)
        *static_cast<float*>(address) = value;
    else
        *static_cast<uint8_t*>(address) = (value > 0.001f || value < -0.001f) ? 1 : 0;
    return true;
}

void WriteMaterialValue(const MaterialSlot& slot, uint32_t kindWord, float value)
{
    Renderer* renderer = slot.renderer;
    // The renderer's material count can change after binding, so the index is tested at each
    // write.
    if (renderer == nullptr || slot.materialIndex < 0 || slot.materialIndex >= renderer->GetMaterialCount())
        return;
    Material* material = renderer->GetMaterialInstance(slot.materialIndex);
    if (material == nullptr)
        return;
    FastPropertyName name;
    name.index = MaterialPropertyOf(kindWord);
    switch (BindKindOf(kindWord))
    {
        case kBindMaterialFloat: material->SetFloat(name, value); break;
        case kBindMaterialVectorComponent: material->SetColorComponent(name, MaterialComponentOf(kindWord), value); break;
        case kBindMaterialTextureRotation: material->SetTextureRotation(name, value); break;
        case kBindMaterialTextureScaleOffset:
            material->SetTextureScaleOffsetComponent(name, MaterialComponentOf(kindWord), value);
            break;
        default: break;
    }
}

// Binds, evaluates and writes curve by curve, leaving animated marks and the binder's callers'
// lists alone. Curves with fewer than two keys, and those that do not bind, are skipped without
// stopping the rest.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    const std::pair<float, float> range = clip.GetRange();
    const float t = WrapTime(time, range.first, range.second, wrapMode);
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    AnimationBinder& binder = AnimationBinderInstance();
    auto bindOne = [&](const std::string& path, int classID, const char* attribute, MonoScript* script,
                       BoundCurve& bound, int32_t& materialIndex) {
        // Only a carrier for BindCurve, which reads neither hash nor index, so both keep their
        // defaults. The path is borrowed from the curve and used only during the call.
        CurveID id;
        id.path = path.c_str();
        id.classID = classID;
        id.attribute = attribute;
        id.script = script;
        return binder.BindCurve(id, *root, bound, nullptr, &materialIndex);
    };
    auto tell = [](const BoundCurve& bound) {
        if (bound.component != nullptr)
            bound.component->Awake(kDefaultAwakeFromLoad);
    };
    for (QuaternionCurve& curve : clip.GetRotationCurves())
    {
        BoundCurve bound;
        int32_t materialIndex = 0;
        if (curve.curve.GetKeyCount() < 2 || !bindOne(curve.path, kTransformClassID, kRotationAttribute, nullptr,
                                                      bound, materialIndex))
            continue;
        *static_cast<Quaternionf*>(bound.target) = Quaternionf::NormalizeOrIdentity(curve.curve.EvaluateClamp(t));
        tell(bound);
    }
    // The first pass handles positions and the second scales, as both hold Vector3 curves and
    // differ only in attribute and follow-up.
    for (int list = 0; list < 2; ++list)
    {
        for (Vector3Curve& curve : list == 0 ? clip.GetPositionCurves() : clip.GetScaleCurves())
        {
            BoundCurve bound;
            int32_t materialIndex = 0;
            if (curve.curve.GetKeyCount() < 2 ||
                !bindOne(curve.path, kTransformClassID, list == 0 ? kPositionAttribute : kScaleAttribute, nullptr,
                         bound, materialIndex))
                continue;
            *static_cast<Vector3f*>(bound.target) = curve.curve.EvaluateClamp(t);
            // The transform has to classify its scale again after a direct write to the stored
            // value, and before it is told of the change.
            if (list == 1)
                static_cast<Transform*>(bound.component)->ReclassifyLocalScale();
            tell(bound);
        }
    }
    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        BoundCurve bound;
        int32_t materialIndex = 0;
        if (curve.curve.GetKeyCount() < 2 ||
            !bindOne(curve.path, curve.classID, curve.attribute.c_str(), static_cast<MonoScript*>(curve.script), bound,
                     materialIndex))
            continue;
        const float value = curve.curve.EvaluateClamp(t);
        const int kind = BindKindOf(bound.kind);
        // Material values go through a temporary slot, and the renderer is not awakened for them.
        if (kind >= kBindMaterialFloat)
        {
            MaterialSlot slot;
            slot.materialIndex = materialIndex;
            slot.renderer = static_cast<Renderer*>(bound.component);
            WriteMaterialValue(slot, bound.kind, value);
            continue;
        }
        // The component is told only when something was stored; a behaviour without an instance is
        // passed over.
        if (WriteFieldValue(bound, value))
            tell(bound);
    }
    // Sent once at the end from the root with all three channel bits, whichever curves were
    // actually written.
    root->SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}
