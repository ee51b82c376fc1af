/*
 * Keeps a material's values in two places: the saved maps, which are serialized, and a live
 * property sheet made by the shader, which rendering uses. The sheet is built on demand by
 * GetProperties and can be dropped and rebuilt from the saved maps. Setters write to both, but add
 * no saved entry where none exists. Changing the shader only adds missing saved values, so those
 * of an earlier shader survive. Property blocks, at the end, are packed records applied straight
 * to the live sheet.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderSystem.h"

#include <cstring>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(Material)
IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
const char* const kDefaultMaterialName = "Default-Diffuse.mat";
// Held as an instance ID rather than a pointer, so a destroyed material is noticed at lookup. 0
// means none was made yet.
int gDefaultReplacementMaterialID = 0;

FastPropertyName PropertyOfID(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}
} // namespace

// ---------------------------------------------------------------------------
// Saved values

void NivexPropertySheet::AddMissingFromShader(const Zelvik::ShaderProperties& defaults)
{
    // Inserting into a map leaves existing keys alone, so a value the user has set wins over the
    // shader's default.
    for (const auto& entry : defaults.GetFloats())
        m_Floats.insert(std::make_pair(PropertyOfID(entry.first), entry.second));
    for (const auto& entry : defaults.GetVectors())
    {
        const Vector4f& v = entry.second;
        m_Colors.insert(std::make_pair(PropertyOfID(entry.first), ColorRGBAf(v.x, v.y, v.z, v.w)));
    }
    for (const auto& entry : defaults.GetTextures())
    {
        if (m_TexEnvs.count(PropertyOfID(entry.first)) != 0)
            continue;
        NivexTexEnv saved;
        if (entry.second.texEnv)
        {
            const Matrix4x4f& matrix = entry.second.texEnv->GetMatrix();
            // The scale sits on the matrix diagonal (elements 0 and 5) and the offset in its
            // translation (12 and 13). A matrix with 2 and 3, then 0.5 and 0, gives scale (2, 3)
            // and offset (0.5, 0).
            saved.m_Scale = Vector2f(matrix.m_Data[0], matrix.m_Data[5]);
            saved.m_Offset = Vector2f(matrix.m_Data[12], matrix.m_Data[13]);
        }
        m_TexEnvs.insert(std::make_pair(PropertyOfID(entry.first), saved));
    }
}

void NivexPropertySheet::AddMissing(const NivexPropertySheet& other)
{
    // Entries already present here are kept; only keys this sheet lacks are taken from the other.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void NivexPropertySheet::AssignTo(Zelvik::ShaderProperties& props) const
{
    // The loops run over the sheet's own properties, so saved values the shader does not use are
    // passed over but stay saved for a later shader.
    for (const auto& entry : props.GetFloats())
    {
        auto saved = m_Floats.find(PropertyOfID(entry.first));
        if (saved != m_Floats.end())
            props.SetFloat(entry.first, saved->second);
    }
    for (const auto& entry : props.GetVectors())
    {
        auto saved = m_Colors.find(PropertyOfID(entry.first));
        if (saved != m_Colors.end())
        {
            const ColorRGBAf& c = saved->second;
            props.SetVector(entry.first, c.r, c.g, c.b, c.a);
        }
    }
    for (const auto& entry : props.GetTextures())
    {
        auto saved = m_TexEnvs.find(PropertyOfID(entry.first));
        if (saved == m_TexEnvs.end())
            continue;
        const NivexTexEnv& env = saved->second;
        props.SetTextureWithTransform(entry.first, env.m_Texture, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
                                      env.m_Offset.y, env.pivot.x, env.pivot.y, env.rotation);
    }
}

void NivexPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// ---------------------------------------------------------------------------
// Material

Material::Material(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    // Lets the shader get from a node in its user list back to this material.
    m_UserNode.owner = this;
}

Material::~Material()
{
    m_Properties.reset();
    UnlinkFromShader();
    // Forgets the shared replacement when it is the one being destroyed, so the next request
    // creates a new one.
    if (GetInstanceID() == gDefaultReplacementMaterialID)
        gDefaultReplacementMaterialID = 0;
}

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    // With this flag RemapFunctorVectorMap returns the shader's ID before it looks in the table,
    // so remapping a material leaves its shader alone.
    transfer.Transfer(m_Shader, "m_Shader", kKeepReferenceOnRemap);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

void Material::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Loading may have replaced the shader or the saved values, so the old sheet is stale; the
    // next GetProperties builds a new one.
    m_Properties.reset();
    UnlinkFromShader();
}

void Material::Reset()
{
    Super::Reset();
    m_Properties.reset();
    UnlinkFromShader();
    m_SavedProperties.Clear();
    // The maps must be filled before BuildProperties, which copies from them. GetShader supplies
    // the default shader when none is set.
    m_SavedProperties.AddMissingFromShader(GetShader()->GetIntShader()->GetDefaultProperties());
    BuildProperties();
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::BuildProperties()
{
    m_Properties.reset();
    // The material's own shader is kept apart from the fallback: the sheet and the queue may come
    // from the default shader, but only an own shader registers this material as a user.
    Shader* own = m_Shader;
    Shader* shader = own != nullptr ? own : Shader::GetDefault();
    // A queue set explicitly survives a rebuild; otherwise it follows the shader.
    if (!HasExplicitRenderQueue())
        m_RenderQueue = shader->GetRenderQueue();
    m_Properties.reset(shader->CreateProperties());
    // The new sheet comes from the shader, and saved values are then laid over it.
    m_SavedProperties.AssignTo(*m_Properties);
    if (own != nullptr)
        own->AddMaterialUser(m_UserNode);
}

Zelvik::ShaderProperties& Material::GetProperties()
{
    if (!m_Properties)
        BuildProperties();
    return *m_Properties;
}

void Material::ReleaseResources()
{
    // The saved maps stay, so the sheet can be rebuilt. Matrices, and values without a saved
    // entry, exist only in the sheet and are lost here.
    m_Properties.reset();
}

void Material::SetShader(Shader* shader)
{
    // Unlinking comes before m_Shader changes, while the material still refers to the shader it
    // leaves.
    UnlinkFromShader();
    if (shader != nullptr)
    {
        m_Shader = shader;
        // Defaults are added before the build so that properties new to this material have saved
        // entries, which later setter calls can then update.
        m_SavedProperties.AddMissingFromShader(shader->GetIntShader()->GetDefaultProperties());
        BuildProperties();
        return;
    }
    m_Shader = PPtr<Shader>();
    if (!HasExplicitRenderQueue())
        m_RenderQueue = Shader::GetDefault()->GetRenderQueue();
}

int Material::GetRenderQueue()
{
    // Called for its side effect: a missing sheet is rebuilt, and that refreshes a queue that
    // follows the shader.
    GetProperties();
    // Strips the marker bit, so an explicit queue stored as 3000 plus the bit is returned as 3000.
    return int(unsigned(m_RenderQueue) & ~unsigned(kExplicitQueueBit));
}

std::string Material::GetTag(const std::string& tag, bool firstSubShaderOnly, const std::string& defaultValue) const
{
    // There is no fallback to the default shader here; a material without a shader answers with
    // defaultValue.
    Shader* shader = m_Shader;
    if (shader == nullptr)
        return defaultValue;
    const int value = shader->GetIntShader()->GetTag(Zelvik::GetShaderTagID(tag), firstSubShaderOnly);
    if (value == -1)
        return defaultValue;
    return Zelvik::GetShaderTagName(value);
}

NivexTexEnv* Material::FindSavedTexEnv(FastPropertyName name)
{
    // The pointer leads into the map and lasts only while that entry exists. Null tells the
    // setters to change the live sheet alone.
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? &saved->second : nullptr;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    Zelvik::ShaderProperties& props = GetProperties();
    // The saved value is updated only if it has an entry. A property without one changes in the
    // live sheet and is lost at the next rebuild.
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    props.SetFloat(name.index, value);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    Zelvik::ShaderProperties& props = GetProperties();
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    props.SetVector(name.index, color.r, color.g, color.b, color.a);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    // Components 0 to 3 stand for r, g, b, a; other values are ignored before anything is built or
    // written.
    if (component < 0 || component > 3)
        return;
    Zelvik::ShaderProperties& props = GetProperties();
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    props.SetVectorComponent(name.index, component, value);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    // There is no saved map for matrices, so this value lasts only as long as the sheet and has to
    // be set again after a rebuild.
    GetProperties().SetMatrix(name.index, matrix);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    Zelvik::ShaderProperties& props = GetProperties();
    if (NivexTexEnv* saved = FindSavedTexEnv(name))
        saved->m_Texture = texture;
    props.SetTexture(name.index, texture);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    Zelvik::ShaderProperties& props = GetProperties();
    if (NivexTexEnv* saved = FindSavedTexEnv(name))
        saved->m_Scale = scale;
    props.SetTextureScale(name.index, scale.x, scale.y);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    Zelvik::ShaderProperties& props = GetProperties();
    if (NivexTexEnv* saved = FindSavedTexEnv(name))
        saved->m_Offset = offset;
    props.SetTextureOffset(name.index, offset.x, offset.y);
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    Zelvik::ShaderProperties& props = GetProperties();
    if (NivexTexEnv* saved = FindSavedTexEnv(name))
        saved->rotation = degrees;
    props.SetTextureRotation(name.index, degrees);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    Zelvik::ShaderProperties& props = GetProperties();
    if (NivexTexEnv* saved = FindSavedTexEnv(name))
    {
        NivexTexEnv& env = *saved;
        // 0 and 1 select the scale's x and y, 2 and 3 the offset's. Component 2 thus changes the
        // same saved float as the x of SetTextureOffset.
        float* target = component == 0 ? &env.m_Scale.x
                        : component == 1 ? &env.m_Scale.y
                        : component == 2 ? &env.m_Offset.x
                                         : &env.m_Offset.y;
        *target = value;
    }
    props.SetTextureScaleOffsetComponent(name.index, component, value);
}

float Material::GetFloat(FastPropertyName name)
{
    return GetProperties().GetFloat(name.index);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    const Vector4f& v = GetProperties().GetVector(name.index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    const Matrix4x4f* matrix = GetProperties().GetMatrix(name.index);
    // A matrix the sheet does not hold reads as identity, so callers need no null check.
    return matrix != nullptr ? *matrix : Matrix4x4f::identity;
}

Texture* Material::GetTexture(FastPropertyName name) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    // Read from the saved map, which lets this method stay const and avoids building the sheet.
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Dereference() : nullptr;
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    const Zelvik::TexEnv* env = GetProperties().FindTexEnv(name.index);
    // Without a texture entry the scale is 1, which leaves coordinates unchanged, just as the
    // offset's fallback is 0.
    return env != nullptr ? Vector2f(env->GetScaleX(), env->GetScaleY()) : Vector2f(1, 1);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const Zelvik::TexEnv* env = GetProperties().FindTexEnv(name.index);
    return env != nullptr ? Vector2f(env->GetOffsetX(), env->GetOffsetY()) : Vector2f(0, 0);
}

Vector2f Material::GetTexturePivot(FastPropertyName name)
{
    const Zelvik::TexEnv* env = GetProperties().FindTexEnv(name.index);
    return env != nullptr ? Vector2f(env->GetPivotX(), env->GetPivotY()) : Vector2f(0, 0);
}

bool Material::HasProperty(FastPropertyName name)
{
    return GetProperties().HasProperty(name.index);
}

int Material::GetPassCount() const
{
    // Counts the passes of sub-shader 0, the one SetPass uses, so valid pass numbers for SetPass
    // come from here.
    return GetShader()->GetPassCount(0);
}

const ChannelAssigns* Material::SetPass(int pass)
{
    Zelvik::ShaderProperties& props = GetProperties();
    return GetShader()->SetPass(0, pass, &props);
}

const ChannelAssigns* Material::SetPassWithShader(int pass, Shader* shader, int subShaderIndex)
{
    Zelvik::ShaderProperties& props = GetProperties();
    // Another shader can draw with this material's values; the sheet still comes from the
    // material's own shader. Null selects the usual one.
    if (shader == nullptr)
        shader = GetShader();
    return shader->SetPass(subShaderIndex, pass, &props);
}

Material* Material::Create(AwakeFromLoadMode mode)
{
    Material* material = Object::Produce<Material>();
    material->Reset();
    // Awake drops the sheet Reset has just built but keeps the saved values, so the first use
    // builds it again.
    material->Awake(mode);
    return material;
}

Material* Material::CreateFromShader(Shader* shader, int hideFlags)
{
    Material* material = Create();
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = shader;
    material->m_SavedProperties.AddMissingFromShader(material->GetShader()->GetIntShader()->GetDefaultProperties());
    material->BuildProperties();
    return material;
}

Material* Material::CreateFromMaterial(const Material& source, int hideFlags)
{
    Material* material = Create();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissing(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateWithString(const std::string& shaderText, int hideFlags)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    // The script is set after Reset and before Awake, so the shader wakes with its text in place.
    shader->SetScript(shaderText);
    shader->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return CreateFromShader(shader, hideFlags);
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    Zelvik::ShaderProperties& sourceProps = source.GetProperties();
    // The sheet is duplicated, so later changes to either material do not reach the other. It also
    // carries over values that have no saved entry, such as matrices.
    m_Properties.reset(new Zelvik::ShaderProperties(sourceProps));
    // The shader is not copied, so the queue follows this material's own shader.
    if (!HasExplicitRenderQueue())
        m_RenderQueue = GetShader()->GetRenderQueue();
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object* owner)
{
    if (material == nullptr)
        material = ResourceManager::GetBuiltinResource<Material>(kDefaultMaterialName);
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // The built-in material can be missing too, so null is tested again after the substitution.
    if (material == nullptr)
        return nullptr;
    // Makes repeated calls cheap: for owner 42 the first call returns a copy marked 42, and
    // passing that copy back returns it unchanged.
    if (material->m_OwnerInstanceID == ownerID)
        return material;
    Material* copy = Create();
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerInstanceID = ownerID;
    copy->m_Properties.reset();
    // Without a sheet in the source the copy has none either, and builds one on first use.
    if (material->m_Properties)
        copy->m_Properties.reset(new Zelvik::ShaderProperties(*material->m_Properties));
    copy->m_RenderQueue = material->m_RenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->UnlinkFromShader();
    // BuildProperties, which normally registers the material, is not run here, so the copy is
    // added to its shader's users directly.
    if (Shader* shader = copy->m_Shader)
        shader->AddMaterialUser(copy->m_UserNode);
    return copy;
}

Material* GetDefaultReplacementMaterial()
{
    // Looks only among loaded objects, so a stale ID leads to a new material rather than a load.
    if (Object* existing = InstanceIDToObjectIfLoaded(gDefaultReplacementMaterialID))
        return static_cast<Material*>(existing);
    Material* material = Material::Create();
    material->SetHideFlags(13);
    gDefaultReplacementMaterialID = material->GetInstanceID();
    return material;
}

void ReleaseMaterialResources(Object& material)
{
    // The cast is unchecked: the caller must pass a Material.
    static_cast<Material&>(material).ReleaseResources();
}

// ---------------------------------------------------------------------------
// Property blocks

bool MaterialPropertyBlock::AppendData(const void* bytes, int length)
{
    // A record that does not fit is refused whole, so the buffer does not end in half a record.
    // The Add methods ignore the result, and such a record is dropped silently.
    if (length < 0 || m_Used + length > kCapacity)
        return false;
    std::memcpy(m_Data + m_Used, bytes, size_t(length));
    m_Used += length;
    return true;
}

void MaterialPropertyBlock::AddFloat(int id, float value)
{
    // 8 bytes of header (ID, then type) and a 4-byte float. The size must agree with the one
    // ApplyToMaterial uses to step over the record.
    unsigned char record[12];
    const int header[2] = {id, kFloatRecord};
    std::memcpy(record, header, 8);
    std::memcpy(record + 8, &value, 4);
    AppendData(record, sizeof(record));
}

void MaterialPropertyBlock::AddVector(int id, const Vector4f& value)
{
    // The 8-byte header plus four floats.
    unsigned char record[24];
    const int header[2] = {id, kVectorRecord};
    const float payload[4] = {value.x, value.y, value.z, value.w};
    std::memcpy(record, header, 8);
    std::memcpy(record + 8, payload, 16);
    AppendData(record, sizeof(record));
}

void MaterialPropertyBlock::AddMatrix(int id, const Matrix4x4f& value)
{
    // The 8-byte header plus sixteen floats.
    unsigned char record[72];
    const int header[2] = {id, kMatrixRecord};
    std::memcpy(record, header, 8);
    std::memcpy(record + 8, value.m_Data, 64);
    AppendData(record, sizeof(record));
}

void MaterialPropertyBlock::ApplyToMaterial(const MaterialPropertyBlock& block, Material& material)
{
    // Writes go to the live sheet only. The saved values stay as they are, and a rebuild of the
    // sheet undoes the block.
    Zelvik::ShaderProperties& props = material.GetProperties();
    int offset = 0;
    // Needs room for a whole header. A float and then a vector record move the offset from 0 to 12
    // to 36, where m_Used is also 36 and the walk ends. Later records for the same ID overwrite
    // earlier ones.
    while (offset + 8 <= block.m_Used)
    {
        int header[2];
        std::memcpy(header, block.m_Data + offset, 8);
        const unsigned char* payload = block.m_Data + offset + 8;
        int size = 0;
        if (header[1] == kFloatRecord)
            size = 12;
        else if (header[1] == kVectorRecord)
            size = 24;
        else if (header[1] == kMatrixRecord)
            size = 72;
        // A record of another type, or one cut short, ends the walk.
        if (size == 0 || offset + size > block.m_Used)
            break;
        if (header[1] == kFloatRecord)
        {
            float value;
            std::memcpy(&value, payload, 4);
            props.SetFloat(header[0], value);
        }
        else if (header[1] == kVectorRecord)
        {
            float v[4];
            std::memcpy(v, payload, 16);
            props.SetVector(header[0], v[0], v[1], v[2], v[3]);
        }
        else
        {
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, payload, 64);
            props.SetMatrix(header[0], matrix);
        }
        offset += size;
    }
}
