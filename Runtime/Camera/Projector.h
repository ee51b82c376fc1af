#pragma once
// Projects a material onto the renderers inside its own frustum, as a slide
// projector or a blob shadow does: a renderable at its material's queue that
// culls the scene with its frustum and redraws every renderer the current
// camera can see with each pass of its material, giving the shader the
// matrices from world space into the projector's texture space.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

class Material;

class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultQueue = 2501
    };

    Projector(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    void Render() override;

    // False for settings that make no invertible projection (far not above
    // near, aspect not above 0, orthographic size 0, field of view outside
    // (0, 180), or NaN): such a projector projects nothing.
    bool HasValidProjection() const;
    Matrix4x4f GetProjectionMatrix() const;
    // The queue the projector joins: its material's, 2501 without one or for 2000.
    int GetQueue() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    // Stores the reference as given: an ID whose object is gone later
    // resolves to no material.
    void SetMaterialReference(PPtr<Material> material) { m_Material = material; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    PPtr<Material> m_Material;
    BitField m_IgnoreLayers;
};
