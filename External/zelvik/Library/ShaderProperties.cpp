/*
 * Stores property values by ID and writes a texture's size vector when the texture is bound.
 * Binding runs in a fixed order: GetOrCreateTexEnv makes the entry, its environment takes the
 * texture, then FinishBind finds the companion with EnsureTexelSize and fills it with
 * WriteTexelSize. Entries join m_Textures only through GetOrCreateTexEnv and the copy constructor,
 * which both give them an environment, so the binding methods use entry.texEnv without a null
 * test.
 */
#include "External/zelvik/Library/ShaderProperties.h"

#include <string>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
namespace
{
// GetVector returns a reference, so a missing ID needs an object that outlives the call.
const Vector4f kZeroVector(0, 0, 0, 0);
}

ShaderProperties::ShaderProperties() = default;

ShaderProperties::ShaderProperties(const ShaderProperties& other)
    : m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices)
{
    // Textures come last, when m_Vectors already holds the source's vectors, so EnsureTexelSize
    // finds the copied companions here. Copying texelSize itself would leave this entry pointing
    // into the other sheet's map.
    for (const auto& item : other.m_Textures)
    {
        TextureEntry& entry = m_Textures[item.first];
        entry.texEnv.reset(new TexEnv(*item.second.texEnv));
        if (!item.second.HasTexelSize())
            continue;
        EnsureTexelSize(item.first, entry);
        const Vector4f* source = item.second.texelSize;
        if (source == nullptr)
            source = GetBuiltinVector(item.second.builtinTexelSize);
        if (source != nullptr)
        {
            const float values[4] = {source->x, source->y, source->z, source->w};
            WriteTexelSize(entry, values);
        }
    }
}

// The environments' destructors take them out of their textures' lists.
ShaderProperties::~ShaderProperties() = default;

// A result of 0 can be a stored 0 or a missing ID; HasFloat tells them apart.
float ShaderProperties::GetFloat(int id) const
{
    std::map<int, float>::const_iterator it = m_Floats.find(id);
    return it != m_Floats.end() ? it->second : 0.0f;
}

const Vector4f& ShaderProperties::GetVector(int id) const
{
    std::map<int, Vector4f>::const_iterator it = m_Vectors.find(id);
    return it != m_Vectors.end() ? it->second : kZeroVector;
}

const Matrix4x4f* ShaderProperties::GetMatrix(int id) const
{
    std::map<int, Matrix4x4f>::const_iterator it = m_Matrices.find(id);
    // Points into the map, so a later SetMatrix for the same ID shows through the pointer.
    return it != m_Matrices.end() ? &it->second : nullptr;
}

TexEnv* ShaderProperties::FindTexEnv(int id)
{
    std::map<int, TextureEntry>::iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? it->second.texEnv.get() : nullptr;
}

const TexEnv* ShaderProperties::FindTexEnv(int id) const
{
    std::map<int, TextureEntry>::const_iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? it->second.texEnv.get() : nullptr;
}

const ShaderProperties::TextureEntry* ShaderProperties::FindTexture(int id) const
{
    std::map<int, TextureEntry>::const_iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// A texture entry counts even with no texture bound: setting a scale or binding null is enough to
// create one.
bool ShaderProperties::HasProperty(int id) const
{
    return m_Floats.count(id) != 0 || m_Vectors.count(id) != 0 || m_Matrices.count(id) != 0 ||
           m_Textures.count(id) != 0;
}

void ShaderProperties::SetVectorComponent(int id, int component, float value)
{
    // A component outside 0 to 3 returns before m_Vectors[id] is touched, so it adds no entry.
    if (component < 0 || component > 3)
        return;
    m_Vectors[id][component] = value;
}

ShaderProperties::TextureEntry& ShaderProperties::GetOrCreateTexEnv(int id)
{
    TextureEntry& entry = m_Textures[id];
    if (entry.texEnv == nullptr)
        entry.texEnv.reset(new TexEnv());
    return entry;
}

// The values are assigned into the entry's own environment, so pointers handed out by FindTexEnv
// stay good. The texel-size companion is neither resolved nor written here.
TexEnv& ShaderProperties::SetTexEnv(int id, const TexEnv& texEnv)
{
    TextureEntry& entry = GetOrCreateTexEnv(id);
    *entry.texEnv = texEnv;
    return *entry.texEnv;
}

// The companion's name is the property's name plus a suffix: "_MainTex" leads to
// "_MainTex_TexelSize". An entry that already has a companion keeps it, so the name is looked up
// on the first bind and again after an unbind.
void ShaderProperties::EnsureTexelSize(int id, TextureEntry& entry)
{
    if (entry.HasTexelSize())
        return;
    FastPropertyName property;
    property.index = id;
    const std::string name = std::string(property.GetName()) + "_TexelSize";
    int builtin = -1;
    if (GetBuiltinVectorParamIndex(name.c_str(), builtin))
    {
        // The lookup gives a bare index, while GetBuiltinVector is called with a tagged ID, so the
        // tag is added before storing.
        entry.builtinTexelSize = int(unsigned(builtin) | FastPropertyName::kTagVector);
        return;
    }
    FastPropertyName companion;
    companion.Init(name.c_str());
    std::map<int, Vector4f>::iterator it = m_Vectors.find(companion.index);
    if (it == m_Vectors.end())
        it = m_Vectors.insert(std::make_pair(companion.index, Vector4f(1, 1, 0, 0))).first;
    // Inserting into a std::map does not move its other elements, which is what lets this address
    // be kept.
    entry.texelSize = &it->second;
}

// A vector of this sheet takes precedence over a built-in one; if neither is found the write is
// dropped.
void ShaderProperties::WriteTexelSize(TextureEntry& entry, const float values[4])
{
    Vector4f* target = entry.texelSize != nullptr ? entry.texelSize : GetBuiltinVector(entry.builtinTexelSize);
    if (target != nullptr)
        *target = Vector4f(values[0], values[1], values[2], values[3]);
}

// Cuts only the link to the companion. The vector keeps the values of the last texture, and the
// next bind resolves it again.
void ShaderProperties::UnbindEntry(TextureEntry& entry)
{
    entry.texEnv->UnbindTexture();
    entry.texelSize = nullptr;
    entry.builtinTexelSize = -1;
}

// Expects the texture to be bound already. The size is written before the dimension test, so after
// a mismatch both the texture and its companion are in place.
void ShaderProperties::FinishBind(int id, TextureEntry& entry, Texture& texture)
{
    EnsureTexelSize(id, entry);
    const float values[4] = {texture.GetTexelSizeX(), texture.GetTexelSizeY(), float(texture.GetDataWidth()),
                             float(texture.GetDataHeight())};
    WriteTexelSize(entry, values);
    const int declared = entry.texEnv->GetDeclaredDimension();
    if (declared == kTexDimAny || declared == texture.GetDimension())
        return;
    FastPropertyName property;
    property.index = id;
    ErrorString(StringPrintf("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                       GetTextureDimensionName(texture.GetDimension()), GetTextureDimensionName(declared),
                       property.GetName()));
}

TexEnv& ShaderProperties::SetTexture(int id, Texture* texture)
{
    TextureEntry& entry = GetOrCreateTexEnv(id);
    if (texture == nullptr)
    {
        UnbindEntry(entry);
        return *entry.texEnv;
    }
    entry.texEnv->BindTexture(texture);
    FinishBind(id, entry, *texture);
    return *entry.texEnv;
}

TexEnv& ShaderProperties::SetTextureWithTransform(int id, Texture* texture, float scaleX, float scaleY,
                                                  float offsetX, float offsetY, float pivotX, float pivotY,
                                                  float rotation)
{
    TextureEntry& entry = GetOrCreateTexEnv(id);
    if (texture == nullptr)
    {
        UnbindEntry(entry);
        return *entry.texEnv;
    }
    // Each placement setter rebuilds the matrix from all stored values, so their order here does
    // not change the final matrix.
    TexEnv& texEnv = *entry.texEnv;
    texEnv.BindTexture(texture);
    texEnv.SetOffset(offsetX, offsetY);
    texEnv.SetScale(scaleX, scaleY);
    texEnv.SetPivot(pivotX, pivotY);
    texEnv.SetRotation(rotation);
    FinishBind(id, entry, *texture);
    return texEnv;
}

// Creates the entry when needed, so placement can be set before a texture is bound; binding leaves
// it alone.
void ShaderProperties::SetTextureScale(int id, float x, float y)
{
    GetOrCreateTexEnv(id).texEnv->SetScale(x, y);
}

void ShaderProperties::SetTextureOffset(int id, float x, float y)
{
    GetOrCreateTexEnv(id).texEnv->SetOffset(x, y);
}

void ShaderProperties::SetTextureScaleOffsetComponent(int id, int index, float value)
{
    GetOrCreateTexEnv(id).texEnv->SetTransformComponent(index, value);
}

void ShaderProperties::SetTextureRotation(int id, float degrees)
{
    GetOrCreateTexEnv(id).texEnv->SetRotation(degrees);
}

// Writes into this sheet the IDs that from holds; an ID found only in to is not added. t is not
// clamped. With 2 in from, nothing in to and t = 0.25, the result is 2 * 0.75 + 0 * 0.25 = 1.5.
// Texel-size companions among from's vectors are blended like the others.
void ShaderProperties::Lerp(const ShaderProperties& from, const ShaderProperties& to, float t)
{
    for (const auto& item : from.m_Floats)
        SetFloat(item.first, item.second * (1.0f - t) + to.GetFloat(item.first) * t);
    for (const auto& item : from.m_Vectors)
    {
        const Vector4f& a = item.second;
        const Vector4f& b = to.GetVector(item.first);
        SetVector(item.first, a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t,
                  a.w * (1.0f - t) + b.w * t);
    }
}
} // namespace Zelvik
