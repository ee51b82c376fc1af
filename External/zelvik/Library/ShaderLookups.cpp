/*
 * Turns a property ID into a value: tagged IDs read the device's built-in tables, other IDs the
 * given property set and then the global one. The value lookups end in a fixed default (zero,
 * identity or -1 fields), so their callers need no null checks, while the GetBuiltin functions can
 * return null. Resolve sits on top and picks between a literal and a lookup. FindTexEnv is
 * stricter than the rest: it passes over an environment that holds no texture or has another
 * dimension, and keeps searching.
 */
#include "External/zelvik/Library/ShaderLookups.h"

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace Zelvik
{
namespace
{
// The slot of a tagged ID of that kind, or -1.
int BuiltinSlot(int id, unsigned tag, int count)
{
    // -1 has every bit set, so its top bits would match the texture tag; it is turned away before
    // the tags are compared.
    if (id == -1 || (unsigned(id) & FastPropertyName::kTagMask) != tag)
        return -1;
    const unsigned slot = unsigned(id) & FastPropertyName::kIndexMask;
    return slot < unsigned(count) ? int(slot) : -1;
}

const Vector4f kZeroVector(0, 0, 0, 0);

// What the library keeps in the device's block: the built-in environments.
struct BuiltinTexEnvs : BuiltinTexEnvStore
{
    // GetBuiltinTexEnvAt casts the device's store down to this type, so nothing else may be put
    // into that store.
    TexEnv entries[kBuiltinTexEnvCount];
};
} // namespace

BuiltinShaderParams* GetBuiltinParamsIfExists()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

Vector4f* GetBuiltinVector(int id)
{
    const int slot = BuiltinSlot(id, FastPropertyName::kTagVector, kBuiltinVectorCount);
    BuiltinShaderParams* params = slot >= 0 ? GetBuiltinParamsIfExists() : nullptr;
    return params != nullptr ? &params->vectors[slot] : nullptr;
}

Matrix4x4f* GetBuiltinMatrix(int id)
{
    const int slot = BuiltinSlot(id, FastPropertyName::kTagMatrix, kBuiltinMatrixSlotCount);
    BuiltinShaderParams* params = slot >= 0 ? GetBuiltinParamsIfExists() : nullptr;
    return params != nullptr ? &params->matrices[slot] : nullptr;
}

TexEnv* GetBuiltinTexEnvAt(int index)
{
    BuiltinShaderParams* params =
        index >= 0 && index < kBuiltinTexEnvCount ? GetBuiltinParamsIfExists() : nullptr;
    if (params == nullptr)
        return nullptr;
    // The store is created on the first request with a valid index, so a device whose built-in
    // environments go unused never allocates them.
    if (params->texEnvs == nullptr)
        params->texEnvs.reset(new BuiltinTexEnvs());
    return &static_cast<BuiltinTexEnvs&>(*params->texEnvs).entries[index];
}

TexEnv* GetBuiltinTexEnv(int id)
{
    return GetBuiltinTexEnvAt(BuiltinSlot(id, FastPropertyName::kTagTexEnv, kBuiltinTexEnvCount));
}

float GetFloat(const ShaderProperties* props, int id)
{
    if (id == -1)
        return 0.0f;
    if (IsTaggedID(id))
    {
        // A float read of a built-in takes x of the vector table; a matrix or texture tag finds no
        // vector and gives 0.
        const Vector4f* builtin = GetBuiltinVector(id);
        return builtin != nullptr ? builtin->x : 0.0f;
    }
    // The set is asked whether it has the value first, because a plain 0 could not be told from a
    // missing one.
    if (props != nullptr && props->HasFloat(id))
        return props->GetFloat(id);
    const ShaderProperties* global = GetGlobalProperties();
    return global != nullptr ? global->GetFloat(id) : 0.0f;
}

Vector4f GetVector(const ShaderProperties* props, int id)
{
    if (id == -1)
        return kZeroVector;
    if (IsTaggedID(id))
    {
        const Vector4f* builtin = GetBuiltinVector(id);
        return builtin != nullptr ? *builtin : kZeroVector;
    }
    if (props != nullptr && props->HasVector(id))
        return props->GetVector(id);
    const ShaderProperties* global = GetGlobalProperties();
    return global != nullptr ? global->GetVector(id) : kZeroVector;
}

// The reference leads into the device's block, a property set or the shared identity, so it is
// good only while that storage lives and shows later changes to it.
const Matrix4x4f& GetMatrix(const ShaderProperties* props, int id)
{
    if (id == -1)
        return Matrix4x4f::identity;
    if (IsTaggedID(id))
    {
        const Matrix4x4f* builtin = GetBuiltinMatrix(id);
        return builtin != nullptr ? *builtin : Matrix4x4f::identity;
    }
    if (props != nullptr)
    {
        if (const Matrix4x4f* own = props->GetMatrix(id))
            return *own;
    }
    const ShaderProperties* global = GetGlobalProperties();
    const Matrix4x4f* fallback = global != nullptr ? global->GetMatrix(id) : nullptr;
    return fallback != nullptr ? *fallback : Matrix4x4f::identity;
}

// Reports an environment even when it holds no texture, unlike FindTexEnv, and never falls back to
// the library's default.
TexEnvInfo GetTexEnvInfo(const ShaderProperties* props, int id)
{
    const TexEnv* texEnv = nullptr;
    if (id == -1)
        texEnv = nullptr;
    else if (IsTaggedID(id))
        texEnv = GetBuiltinTexEnv(id);
    else
    {
        texEnv = props != nullptr ? props->FindTexEnv(id) : nullptr;
        if (texEnv == nullptr && GetGlobalProperties() != nullptr)
            texEnv = GetGlobalProperties()->FindTexEnv(id);
    }
    if (texEnv == nullptr)
        return TexEnvInfo{-1, -1};
    return TexEnvInfo{texEnv->GetDimension(), texEnv->GetTexGenMode()};
}

float Resolve(const FloatValue& value, const ShaderProperties* props)
{
    return value.id == -1 ? value.val : GetFloat(props, value.id);
}

// An ID on the vector itself wins over its components. Without one, each component resolves alone,
// so x may be a literal 0.5 while y comes from a property.
Vector4f Resolve(const VectorValue& value, const ShaderProperties* props)
{
    if (value.id != -1)
        return GetVector(props, value.id);
    return Vector4f(Resolve(value.x, props), Resolve(value.y, props), Resolve(value.z, props),
                    Resolve(value.w, props));
}

namespace
{
bool Fits(const TexEnv* texEnv, int dimension)
{
    return texEnv != nullptr && texEnv->GetGivenTexture() != 0 &&
           (dimension == kTexDimAny || dimension == texEnv->GetDimension());
}

// A texture property's environment outside P: built-in when tagged, else the
// global set's.
TexEnv* FindOutsideProperties(int id)
{
    if (IsTaggedID(id))
        return GetBuiltinTexEnv(id);
    ShaderProperties* global = GetGlobalProperties();
    return global != nullptr ? global->FindTexEnv(id) : nullptr;
}
} // namespace

TexEnv* FindTexEnv(const ShaderProperties* props, int id, int dimension)
{
    if (IsTaggedID(id))
    {
        TexEnv* builtin = GetBuiltinTexEnv(id);
        if (Fits(builtin, dimension))
            return builtin;
    }
    if (id != -1)
    {
        TexEnv* own = props != nullptr ? const_cast<ShaderProperties*>(props)->FindTexEnv(id) : nullptr;
        if (Fits(own, dimension))
            return own;
        // One step only: the default's own default-texture property is not followed.
        if (own != nullptr && own->GetDefaultTextureProperty() != -1)
        {
            TexEnv* byDefault = FindOutsideProperties(own->GetDefaultTextureProperty());
            if (Fits(byDefault, dimension))
                return byDefault;
        }
        ShaderProperties* global = GetGlobalProperties();
        TexEnv* fallback = global != nullptr ? global->FindTexEnv(id) : nullptr;
        if (Fits(fallback, dimension))
            return fallback;
    }
    // Reached at once for ID -1, and otherwise when no candidate fits.
    return &GetDefaultTexEnv(dimension);
}
} // namespace Zelvik
