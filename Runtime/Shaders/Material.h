#pragma once
// Materials: a shader reference with saved property values. At run time a
// material keeps a property sheet built lazily from its shader's declared
// defaults overlaid with the saved values; renderers draw passes of its
// shader with that sheet. Setters reach the saved values only for entries
// that already exist there, so a value for a property the shader does not
// declare lives in the run-time sheet alone.

#include <map>
#include <memory>
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ChannelAssigns;
class Material;

namespace Zelvik
{
class IntShader;
class ShaderProperties;
} // namespace Zelvik

// A material's place in its shader's user list.
struct MaterialUserNode : IntrusiveListNode
{
    Material* owner = nullptr;
};

struct NivexTexEnv
{
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector2f pivot = Vector2f(0, 0);
    float rotation = 0;
    PPtr<Texture> m_Texture;

    DECLARE_SERIALIZE(NivexTexEnv)
};

template <class TransferFunction>
void NivexTexEnv::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
    if (transfer.IsReading())
    {
        pivot = Vector2f(0, 0);
        rotation = 0;
    }
}

// The saved property values of a material, by property ID.
struct NivexPropertySheet
{
    std::map<FastPropertyName, NivexTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, ColorRGBAf> m_Colors;

    // Entries of the shader's defaults that are missing here.
    void AddMissingFromShader(const Zelvik::ShaderProperties& defaults);
    // Entries of other that are missing here, unchanged.
    void AddMissing(const NivexPropertySheet& other);
    // The saved values of properties props already has.
    void AssignTo(Zelvik::ShaderProperties& props) const;
    void Clear();

    DECLARE_SERIALIZE(NivexPropertySheet)
};

template <class TransferFunction>
void NivexPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapping())
    {
        // The references are reported through copies; the map keeps its own.
        for (auto& entry : m_TexEnvs)
        {
            PPtr<Texture> texture = entry.second.m_Texture;
            transfer.Transfer(texture, "m_Texture");
        }
        return;
    }
    transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    transfer.Transfer(m_Floats, "m_Floats");
    transfer.Transfer(m_Colors, "m_Colors");
}

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum : unsigned
    {
        kExplicitQueueBit = 0x80000000u
    };

    Material(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Material() override;

    void Awake(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Shader and queue.
    const PPtr<Shader>& GetShaderPPtr() const { return m_Shader; }
    // The shader, or the default shader when there is none.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int GetRenderQueue();
    // Scripts' queues are explicit: they no longer follow the shader.
    void SetRenderQueueFromScript(int queue) { m_RenderQueue = int(unsigned(queue) | kExplicitQueueBit); }
    int GetRawRenderQueue() const { return m_RenderQueue; }
    void SetRawRenderQueue(int queue) { m_RenderQueue = queue; }
    bool HasExplicitRenderQueue() const { return (unsigned(m_RenderQueue) & kExplicitQueueBit) != 0; }
    std::string GetTag(const std::string& tag, bool firstSubShaderOnly, const std::string& defaultValue) const;

    // Properties.
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Matrix4x4f GetMatrix(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    Vector2f GetTextureScale(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTexturePivot(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    // Passes.
    int GetPassCount() const;
    const ChannelAssigns* SetPass(int pass);
    const ChannelAssigns* SetPassWithShader(int pass, Shader* shader, int subShaderIndex);

    // The run-time sheet, built when absent.
    Zelvik::ShaderProperties& GetProperties();
    bool HasRuntimeProperties() const { return m_Properties != nullptr; }
    const NivexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    NivexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    void BuildProperties();
    // Drops the run-time sheet; the next use builds it again.
    void ReleaseResources();
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    // Creation and copying.
    static Material* Create(AwakeFromLoadMode mode = kInstantiateOrCreateFromCodeAwakeFromLoad);
    static Material* CreateFromShader(Shader* shader, int hideFlags);
    static Material* CreateFromMaterial(const Material& source, int hideFlags);
    static Material* CreateWithString(const std::string& shaderText, int hideFlags);
    void CopyPropertiesFromMaterial(Material& source);
    // owner's own copy of material (the built-in default material for null).
    static Material* GetInstantiatedMaterial(Material* material, const Object* owner);

private:
    void UnlinkFromShader() { m_UserNode.RemoveFromList(); }
    // The saved entry setters update, null when there is none.
    NivexTexEnv* FindSavedTexEnv(FastPropertyName name);

    PPtr<Shader> m_Shader;
    std::unique_ptr<Zelvik::ShaderProperties> m_Properties;
    int m_RenderQueue = 2000;
    int m_OwnerInstanceID = 0;
    NivexPropertySheet m_SavedProperties;
    MaterialUserNode m_UserNode;
};

// The process-wide hidden material without a shader that draws empty slots.
Material* GetDefaultReplacementMaterial();

// Records applied on top of a material right before a draw: 32-bit words,
// property ID, type (0 float, 1 vector, 2 matrix), then the payload.
class MaterialPropertyBlock
{
public:
    enum
    {
        kCapacity = 192,
        kFloatRecord = 0,
        kVectorRecord = 1,
        kMatrixRecord = 2,
    };

    // False (nothing written) when the bytes do not fit.
    bool AppendData(const void* bytes, int length);
    void AddFloat(int id, float value);
    void AddVector(int id, const Vector4f& value);
    void AddMatrix(int id, const Matrix4x4f& value);
    void Clear() { m_Used = 0; }
    int GetUsed() const { return m_Used; }

    static void ApplyToMaterial(const MaterialPropertyBlock& block, Material& material);

private:
    alignas(4) unsigned char m_Data[kCapacity];
    int m_Used = 0;
};
