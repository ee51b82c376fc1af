#pragma once
// Soft glowing discs around points of the scene: the Halo component and
// lights with halos register a record with the level's halo manager, which
// draws every record a camera sees in one strip as a renderable at queue 3000.

#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Material;

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, 122)
    DECLARE_OBJECT_SERIALIZE()
public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Halo() override;
    static void InitializeClass();
    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Pushes position, colour, size and layer to the manager.
    void UpdateHalo();
    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetHandle() const { return m_Handle; }

private:
    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;
};

// A camera layer class of its own; it draws nothing.
class HaloLayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(HaloLayer, RenderLayer, 125)
public:
    using RenderLayer::RenderLayer;
};

struct HaloRecord
{
    Vector3f position = Vector3f::zero;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int handle = 0;
    int layerMask = 1;
};

class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
public:
    enum
    {
        kMaxHalos = 3120,
        kVerticesPerHalo = 21,
        kQueue = 3000,
    };

    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~HaloManager() override;
    // Joins the render manager's renderables at queue 3000.
    void Awake(AwakeFromLoadMode mode) override;

    // One more than the last record's handle (1 for the first).
    int AddHalo();
    // A handle not held is ignored.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                    int layerMask);
    void DeleteHalo(int handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }

    // The draw of every record the current camera sees.
    void Render() override { RenderHalos(); }
    void RenderHalos();

    // The process-wide material; made from "Internal-Halo.shader" at the
    // first awake when none was given.
    static Material* GetHaloMaterial();
    static void SetHaloMaterial(Material* material);

private:
    std::vector<HaloRecord> m_Halos;
    bool m_Registered;
};

// The level's halo manager (slot 19), or null.
HaloManager* GetHaloManager();

// Each channel times f in 0..255, shifted down by 8.
ColorRGBA32 ScaleColor32(const ColorRGBA32& color, uint32_t f);
