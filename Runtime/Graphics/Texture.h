#pragma once
// The abstract base of every texture asset: the device texture name, the
// sampler settings, the texel size and UV scale shaders read, and the list of
// texture environments bound to it. Also the two engine-wide texture states:
// the anisotropic filtering mode with its limits, and the master texture
// limit (top mip levels dropped at upload).

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ImageReference;

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture() override;

    // 2 for 2D textures, 3 for volume textures, 4 for cube maps.
    virtual int GetDimension() const = 0;
    // One image, decoded, converted and scaled into the caller's image.
    virtual bool ExtractImage(const ImageReference& destination, int imageIndex) const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // The name to bind.
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual void ApplySettings();
    virtual bool HasMipMap() const { return false; }
    // Uploads again after a change of the master texture limit.
    virtual void Reupload() = 0;

    void CheckConsistency() override;
    bool IgnoreInUnusedAssetWalk() const override { return true; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    // Each stores a changed value and applies the settings; the bias applies every time.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    // A negative height marks a picture stored upside down: blits and grabs
    // of render textures turn it round.
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    // The texture environments using this texture link their node here.
    IntrusiveList& GetTexEnvUsers() { return m_TexEnvUsers; }
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // 0 off, 1 on, 2 forced on. A change sets the user anisotropy limits and
    // re-applies the settings of every live texture.
    static void SetAnisotropicFilteringMode(int mode);
    static int GetAnisotropicFilteringMode();
    // A change makes every live texture upload again.
    static void SetMasterTextureLimit(int limit);
    static int GetMasterTextureLimit();

protected:
    // A fresh name from the device's counter; 0 while no device exists, and a
    // texture constructed then takes its name at its first upload.
    static TextureID AllocateDeviceTextureID();
    static void EnsureTextureID(TextureID& texture);
    void SetUVScale(float x, float y);
    void StoreAndApplyIfChanged(int& field, int value);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    float m_UVScaleX;
    float m_UVScaleY;
    float m_TexelSizeX;
    float m_TexelSizeY;
    IntrusiveList m_TexEnvUsers;
};

// Puts the anisotropic filtering mode, limits and master texture limit back
// to their start values (tests).
void ResetGlobalTextureStateForTests();
// Installs Texture's anisotropy and master-limit operations as the quality
// settings' texture hooks, and the pending-upload queue as the preload
// manager's upload step; the device does this when it is created.
void InstallTextureHooks();
