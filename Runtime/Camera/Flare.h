#pragma once
// The lens-flare asset (the quads, "elements", and the texture they are cut
// from), the component that places a flare at its game object, and the
// camera layer that draws the flares after its camera.

#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

class ChannelAssigns;
class Texture;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// One texture rectangle of a flare element.
struct FlareTexRect
{
    float uLow, uHigh, vLow, vHigh;
};

// The rectangle of image i in layout L with half-texel insets hu, hv.
FlareTexRect FlareTextureRect(int layout, uint32_t image, float hu, float hv);

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kBytesPerElementRecord = 32
    };

    Flare(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;

    // Writes 4 vertices per element at view position p into the dynamic
    // vertex buffer and draws them; nothing when the lock fails.
    void BuildQuads(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor,
                    const ChannelAssigns& channels);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }

private:
    void UpdateHalfTexel();

    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
    // Half a texel in u and v; -1 until the next draw computes them.
    float m_HalfTexelU, m_HalfTexelV;
};

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123)
    DECLARE_OBJECT_SERIALIZE()
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);
    ~LensFlare() override;
    static void InitializeClass();
    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Sends place, flare, brightness, colour and layers to the manager.
    void UpdateFlare();
    void TransformChanged();
    void SetFlare(Flare* flare);
    Flare* GetFlare() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetBrightness(float brightness);
    float GetBrightness() const { return m_Brightness; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    int GetHandle() const { return m_Handle; }

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    BitField m_IgnoreLayers;
    int m_Handle;
    bool m_Directional;
};

class FlareLayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(FlareLayer, RenderLayer, 124)
public:
    using RenderLayer::RenderLayer;
    void AttachToManagers() override;
    void DetachFromManagers() override;
    void AfterCameraRender() override;

private:
    // The camera whose array this layer added (it may be gone by the detach).
    int m_CameraID = 0;
};
