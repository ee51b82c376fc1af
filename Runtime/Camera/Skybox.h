#pragma once
// The camera's own sky material, and the drawing of a sky material as the
// background: a cube around the camera at ten times its far distance under a
// projection whose far plane is at infinity.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Camera;
class Material;

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Behaviour::Behaviour;

    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    PPtr<Material> GetMaterialReference() const { return m_CustomSkybox; }

private:
    PPtr<Material> m_CustomSkybox;
};

// The four corners (x, y, z, u, v) of each of the six faces, in drawing
// order; pass i of a six-pass sky shader draws face i. Face 1 is also the
// single quad of the other sky shaders.
extern const float kSkyboxFaces[6][4][5];

// Draws the material as the camera's background with the device's current
// view matrix; world, view and projection are as before afterwards.
void RenderSkybox(Material* material, Camera& camera);
