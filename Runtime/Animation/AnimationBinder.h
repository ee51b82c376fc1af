#pragma once
// Curve binding: a clip names what it animates by a path below the animated
// game object, a class, an attribute and (for script fields) a script. The
// binder resolves each distinct target once into a direct one: a transform
// channel, the address of a float or bool field, a script field by its
// behaviour and offset, or a material property of a renderer's material.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_set>

#include "Runtime/Serialize/TypeTree.h"

class AnimationClip;
class Component;
class GameObject;
class MonoScript;
class Object;
class Renderer;
class Transform;

enum BindKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindRotation = 2,
    kBindPosition = 3,
    kBindScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialVectorComponent = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialTextureScaleOffset = 9,
};

// The kind word of material kinds: bits 0-3 the kind, 4-23 the low 20 bits of
// the property's ID, 28-31 the component.
inline uint32_t PackMaterialKind(int kind, int propertyIndex, int component)
{
    return uint32_t(kind) | ((uint32_t(propertyIndex) & 0xFFFFFu) << 4) | (uint32_t(component) << 28);
}
inline int BindKindOf(uint32_t kindWord) { return int(kindWord & 0xF); }
inline int MaterialPropertyOf(uint32_t kindWord) { return int((kindWord >> 4) & 0xFFFFFu); }
inline int MaterialComponentOf(uint32_t kindWord) { return int(kindWord >> 28); }

// The classic ELF (PJW) hash of the System V object-file format.
uint32_t ElfHash(const char* text);
// ElfHash(path) ^ ElfHash(attribute) ^ classID; 0 and 1 (the set's reserved
// keys) become 2.
uint32_t CurveBindingHash(const std::string& path, const std::string& attribute, int classID);

struct CurveID
{
    const char* path = "";
    int32_t classID = -1;
    const char* attribute = "";
    MonoScript* script = nullptr;
    uint32_t hash = 0;
    // Position of the target in the bound list; mutable so the set can renumber.
    mutable int32_t index = -1;
};

struct CurveIDHash
{
    size_t operator()(const CurveID& id) const { return id.hash; }
};
struct CurveIDEqual
{
    bool operator()(const CurveID& a, const CurveID& b) const;
};
typedef google::dense_hash_set<CurveID, CurveIDHash, CurveIDEqual> CurveIDSet;
// An empty set with the reserved keys set, sized for 1024 keys.
void InitCurveIDSet(CurveIDSet& set);

struct BoundCurve
{
    // The field's address; for material kinds the index into the material
    // slots; for script fields the field's offset inside the managed instance.
    void* target = nullptr;
    uint32_t kind = kUnbound;
    uint32_t stateMask = 0;
    Object* component = nullptr;
    // Script fields live in the managed instance, which the behaviour may
    // release or rebuild: they are found at each write from the behaviour.
    bool scriptField = false;
};

struct MaterialSlot
{
    int32_t materialIndex = 0;
    Renderer* renderer = nullptr;
    bool operator==(const MaterialSlot& other) const
    {
        return materialIndex == other.materialIndex && renderer == other.renderer;
    }
};

class AnimationBinder
{
public:
    AnimationBinder() = default;
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // Type trees of engine classes are made once per class; scripts' never cached.
    const TypeTreeNode* GetTypeTree(Component& component);

    // Resolves every key of the set, erasing those that do not; the bound
    // list ends in the order of the remaining keys' indices (renumbered).
    void BindCurves(CurveIDSet& set, GameObject& root, std::vector<BoundCurve>& bound,
                    std::vector<MaterialSlot>& materialSlots, std::vector<Transform*>& animatedRoots,
                    int& channelBits);
    bool BindCurve(const CurveID& id, Transform& root, BoundCurve& bound, Transform** boundTransform = nullptr,
                   int32_t* materialIndex = nullptr);
    bool ResolveAttribute(int classID, Component& component, const char* attribute, BoundCurve& bound,
                          int32_t* materialIndex);

private:
    std::map<int, TypeTreeNode*> m_TypeTrees;
};

AnimationBinder& AnimationBinderInstance();

// Material kinds: the attribute grammar "[index].name.suffix". False when it
// does not bind.
bool ParseMaterialAttribute(const char* attribute, int32_t& materialIndex, std::string& property, int& kind,
                            int& component);

// The field address of a bound float or bool curve (a script field found
// in the behaviour's instance now); null when the behaviour has none.
void* ResolveFieldAddress(const BoundCurve& bound);
// Stores a float field, or a bool one by the +/- 0.001 rule; false when the
// field has no storage now (a behaviour without its instance).
bool WriteFieldValue(const BoundCurve& bound, float value);
// Writes a material value through the renderer's own material copy; skipped
// when the index is not below the renderer's material count.
void WriteMaterialValue(const MaterialSlot& slot, uint32_t kindWord, float value);

// Every animated mark below (and at) the transform cleared.
void ClearAnimatedMarks(Transform& root);

// One-shot sampling of one clip at a time, without blending or caching.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
