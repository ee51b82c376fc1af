/*
 * Draws a sky material as a camera's background and implements the component that stores such a
 * material. RenderSkybox puts its own matrices into the device, draws quads through DrawFace and
 * then puts the saved matrices back. The pass count of the shader's first subshader picks the
 * form: six passes draw a cube, one face per pass, and any other count from one up draws a single
 * quad with pass 0.
 */
#include "Runtime/Camera/Skybox.h"

#include <cstring>

#include "External/zelvik/Library/IntShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS(Skybox)

const float kSkyboxFaces[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

namespace
{
const uint32_t kSkyChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// Position and first texture coordinate: the face's four corners as they are.
bool DrawFace(int face, Material& material, Shader& shader, int pass)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.Lock(kSkyChannels, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        return false;
    // The copy relies on the table's rows matching kSkyChannels: three floats of position and two
    // of texture coordinate, 80 bytes for four corners. A change to either needs the same change
    // in the other.
    std::memcpy(vertices, kSkyboxFaces[face], sizeof(kSkyboxFaces[face]));
    vbo.Unlock(4, 0);
    const ChannelAssigns* channels = material.SetPassWithShader(pass, &shader, 0);
    // Without channels the pass is not drawn; the buffer has been unlocked by then, so nothing is
    // left open.
    if (channels != nullptr)
        vbo.Draw(*channels, 2);
    return true;
}
} // namespace

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    Zelvik::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr || intShader->GetSubShaders().empty())
        return;
    // The checks up to here run before any device state changes, so their early returns have
    // nothing to restore.
    const int passCount = intShader->GetSubShaders()[0]->GetPassCount();
    if (passCount < 1)
        return;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    const float nearPlane = camera.GetNear() * 0.01f;
    const float d = camera.GetFar() * 10.0f;
    Matrix4x4f projection =
        camera.GetOrthographic() ? Matrix4x4f::identity : camera.GetProjectionMatrixWithNear(nearPlane);
    // These entries map a point at distance z ahead to depth (0.999999 z - 1.999999 near) / z
    // under a perspective camera: -1 at the near plane, and approaching 0.999999 as z grows. The
    // cube therefore stays inside the depth range although it lies beyond the camera's far
    // distance.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearPlane;

    Matrix4x4f world;
    world.MakeScale(Vector3f(d, d, d));
    // Centring the cube on the camera cancels the camera's movement, so only its rotation changes
    // what is seen of the sky.
    world.SetTranslation(camera.GetPosition());
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    if (passCount == 6)
        for (int face = 0; face < 6; ++face)
            DrawFace(face, *material, *shader, face);
    else
    {
        // With an identity view, face 1 at z = -d lies straight ahead and does not turn with the
        // camera.
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(d, d, d));
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(scale);
        DrawFace(1, *material, *shader, 0);
    }

    // DrawFace's result is ignored above, so a face that fails to lock is left out and the
    // matrices are still restored.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
