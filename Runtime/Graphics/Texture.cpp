/*
 * Holds what textures share, namely a device name, sampling settings, UV scale and texel size, and
 * passes changes on to the device and to the texture environments using the texture. The sampling
 * setters store a value and call the virtual ApplySettings, which updates the device and then
 * hands the mip bias to each environment in m_TexEnvUsers. Two global quality values, the
 * anisotropic mode and the master texture limit, reach existing textures through static setters
 * that the quality settings call by way of hooks.
 */
#include "Runtime/Graphics/Texture.h"

#include <vector>

#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture)

namespace
{
// Has to agree with the limits in force: mode 1 goes with SetAnisoLimits(1, 16).
int gAnisotropicFilteringMode = 1;
int gMasterTextureLimit = 0;

class TextureQualityHooks : public QualityTextureHooks
{
public:
    void SetAnisoLimit(int anisotropicTextures) override { Texture::SetAnisotropicFilteringMode(anisotropicTextures); }
    void SetMasterTextureLimit(int textureQuality) override { Texture::SetMasterTextureLimit(textureQuality); }
};
} // namespace

TextureID Texture::AllocateDeviceTextureID()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    // A texture built without a device gets 0, which EnsureTextureID takes as the sign to ask
    // again later.
    return device != nullptr ? device->AllocateTextureID() : 0;
}

void Texture::EnsureTextureID(TextureID& texture)
{
    if (texture == 0)
        texture = AllocateDeviceTextureID();
}

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_TexID(AllocateDeviceTextureID()), m_UVScaleX(1.0f), m_UVScaleY(1.0f),
      m_TexelSizeX(1.0f), m_TexelSizeY(1.0f)
{
}

Texture::~Texture()
{
    // The environments keep the values they copied; they only lose the link.
    m_TexEnvUsers.Clear();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

// The field is a reference into m_TextureSettings, so ApplySettings already sees the new value.
// Setting an equal value costs no device call.
void Texture::StoreAndApplyIfChanged(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    ApplySettings();
}

void Texture::SetFilterMode(int mode)
{
    StoreAndApplyIfChanged(m_TextureSettings.m_FilterMode, mode);
}

void Texture::SetAnisoLevel(int level)
{
    StoreAndApplyIfChanged(m_TextureSettings.m_Aniso, level);
}

void Texture::SetWrapMode(int mode)
{
    StoreAndApplyIfChanged(m_TextureSettings.m_WrapMode, mode);
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void Texture::NotifyMipBiasChanged()
{
    const float bias = GetMipMapBias();
    // The cast holds only while each node in this list is the base of a TexEnvListNode, so nothing
    // else may be linked in.
    for (IntrusiveListNode& node : m_TexEnvUsers)
        static_cast<Zelvik::TexEnvListNode&>(node).owner->SetMipBias(bias);
}

void Texture::NotifyUVScaleChanged()
{
    for (IntrusiveListNode& node : m_TexEnvUsers)
        static_cast<Zelvik::TexEnvListNode&>(node).owner->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetAnisotropicFilteringMode(int mode)
{
    if (mode == gAnisotropicFilteringMode)
        return;
    gAnisotropicFilteringMode = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(9, 16);
    else
        SetAnisoLimits(1, 16);
    // The new limits are set before this loop, because applying the settings again is what brings
    // them to existing textures.
    std::vector<Object*> textures;
    Object::FindObjectsOfClassID(Texture::kClassID, &textures);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return gAnisotropicFilteringMode;
}

void Texture::SetMasterTextureLimit(int limit)
{
    if (limit == gMasterTextureLimit)
        return;
    gMasterTextureLimit = limit;
    std::vector<int> instanceIDs;
    Object::FindInstanceIDsOfClassID(Texture::kClassID, &instanceIDs);
    // Each ID is looked up again just before use, so a texture that vanished during an earlier
    // Reupload is skipped.
    for (int instanceID : instanceIDs)
    {
        if (Texture* texture = dynamic_pptr_cast<Texture>(InstanceIDToObjectIfLoaded(instanceID)))
            texture->Reupload();
    }
}

int Texture::GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void ResetGlobalTextureStateForTests()
{
    // Written directly, since the setters would reapply or reupload each loaded texture.
    gAnisotropicFilteringMode = 1;
    gMasterTextureLimit = 0;
    SetAnisoLimits(1, 16);
}

void InstallTextureHooks()
{
    // Static because the registered pointer is used long after this function returns.
    static TextureQualityHooks hooks;
    SetQualityTextureHooks(&hooks);
    SetUploadPendingTexturesFunction(&Texture2D::UploadPendingTextures);
}
