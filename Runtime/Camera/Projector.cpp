/*
 * Draws a material again over the renderers that lie inside a projection volume. Render checks
 * that there is something to project, builds the volume's planes and the shader matrices, and
 * hands the scene culler a ProjectionRecord. The culler calls ProjectOnRenderer for the nodes it
 * finds, and this tests them against the camera, completes the matrices with the node's world
 * matrix and draws. The record lives on Render's stack, so it is valid just for the length of that
 * cull.
 */
#include "Runtime/Camera/Projector.h"

#include <cmath>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS(Projector)

namespace
{
// What one Render hands its culling callback.
struct ProjectionRecord
{
    Material* material;
    Shader* shader;
    int passCount;
    Plane cameraPlanes[6];
    // The far plane's unchanged distance, kept because cameraPlanes[5] is overwritten for each
    // node.
    float cameraFar;
    float layerOffsets[32];
    Matrix4x4f projector, distance, clip;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(x, y, z));
    return m;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    if (Matrix4x4f* matrix = Zelvik::GetBuiltinMatrix(FastPropertyName(name).index))
        *matrix = value;
}

// A missing material, shader or IntShader gives false, so such a slot takes the projection.
bool IgnoresProjectors(Material* material)
{
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Zelvik::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    return intShader != nullptr && intShader->GetIgnoreProjector();
}

void ProjectOnRenderer(void* context, SceneNode& node, const Plane*, int frameIndex, bool isIntermediate)
{
    ProjectionRecord& record = *static_cast<ProjectionRecord*>(context);
    // Starts again from cameraFar each time, so that one node's layer offset doesn't add to the
    // next one's. The mask keeps the index within the 32 offsets.
    record.cameraPlanes[5].distance = record.cameraFar + record.layerOffsets[uint32_t(node.layer) & 31u];
    // The culler was given the projector's planes; this second test drops nodes the camera can't
    // see.
    if (!AABBIntersectsPlanes(node.worldAABB, record.cameraPlanes))
        return;
    if (!isIntermediate)
        EnsureSceneSlot(node, frameIndex);
    // Without a slot there is no transform type to set the world matrix with.
    if (node.slot == nullptr)
        return;
    BaseRenderer& renderer = *node.renderer;
    Matrix4x4f world;
    renderer.GetWorldMatrix(world);
    // The record's matrices start from world space. Multiplying by the node's world matrix lets
    // the shader apply them to object space vertices.
    SetBuiltinMatrix("_Projector", Multiply(record.projector, world));
    SetBuiltinMatrix("_ProjectorDistance", Multiply(record.distance, world));
    SetBuiltinMatrix("_ProjectorClip", Multiply(record.clip, world));
    SetWorldMatrixAndFlags(world, node.slot->transformType);
    for (int pass = 0; pass < record.passCount; ++pass)
    {
        const ChannelAssigns* channels = record.material->SetPassWithShader(pass, record.shader, 0);
        if (channels == nullptr)
            continue;
        const int count = renderer.GetMaterialCount();
        for (int j = 0; j < count; ++j)
        {
            // A slot whose material is missing is still drawn.
            if (IgnoresProjectors(renderer.GetMaterial(j)))
                continue;
            // Draws the geometry with the projector's pass set above; the renderer's own material
            // is asked only whether it ignores projectors.
            renderer.Render(renderer.GetSubsetIndex(j), *channels);
        }
    }
}
} // namespace

Projector::Projector(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_NearClipPlane(0.1f), m_FarClipPlane(100.0f), m_FieldOfView(60.0f),
      m_AspectRatio(1.0f), m_Orthographic(false), m_OrthographicSize(10.0f)
{
}

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::Reset()
{
    Behaviour::Reset();
    // These repeat the constructor's defaults, so change both together. The material is left as it
    // is.
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material);
}

int Projector::GetQueue() const
{
    Material* material = m_Material;
    if (material == nullptr)
        return kDefaultQueue;
    const int queue = material->GetRenderQueue();
    // A material at queue 2000 is moved to the projectors' default queue; other queue numbers are
    // kept.
    return queue == 2000 ? int(kDefaultQueue) : queue;
}

void Projector::AttachToManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Removing first means that a repeated call moves the projector to its present queue
        // instead of registering it twice.
        manager->RemoveRenderable(this);
        manager->AddRenderable(this, GetQueue());
    }
}

void Projector::DetachFromManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

bool Projector::HasValidProjection() const
{
    // The comparisons are negated so that NaN is refused too. Equal clip planes must not pass,
    // since Render divides by their difference and by the far distance.
    if (!(m_FarClipPlane > m_NearClipPlane) || !std::isfinite(m_FarClipPlane) ||
        !std::isfinite(m_NearClipPlane) || !(m_AspectRatio > 0.0f) || !std::isfinite(m_AspectRatio))
        return false;
    if (m_Orthographic)
        return m_OrthographicSize != 0.0f && std::isfinite(m_OrthographicSize);
    // The near plane may be 0 or negative for an orthographic projection, but a perspective one
    // needs it in front of the projector.
    return m_FieldOfView > 0.0f && m_FieldOfView < 180.0f && m_NearClipPlane > 0.0f;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
        m.MakeOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio,
                    -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        m.MakePerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

void Projector::Render()
{
    Material* material = m_Material;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Scene* scene = GetScenePtr();
    if (material == nullptr || camera == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const int layer = GetGameObject().GetLayer();
    // The layer's range is tested before the shift, which is undefined for counts outside 0 to 31.
    if (layer < 0 || layer >= 32 || (camera->GetCullingMask() & (1u << layer)) == 0 || !HasValidProjection())
        return;
    Shader* shader = material->GetShader();
    Zelvik::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr || intShader->GetSubShaders().empty())
        return;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // The unscaled matrix keeps the object's scale from changing the size of the projection.
    const Matrix4x4f w =
        transform != nullptr ? transform->GetUnscaledWorldToLocalMatrix() : Matrix4x4f::identity;

    ProjectionRecord record;
    record.material = material;
    record.shader = shader;
    record.passCount = intShader->GetSubShaders()[0]->GetPassCount();

    const Matrix4x4f p = GetProjectionMatrix();
    // The projection looks along negative z; flipping z makes the projector face along its
    // transform's positive z.
    const Matrix4x4f s = ScaleMatrix(1, 1, -1);
    // The rightmost matrix applies first: world to projector space, then the flip, then the
    // projection.
    const Matrix4x4f psw = Multiply(Multiply(p, s), w);
    Plane planes[6];
    ExtractProjectionPlanes(psw, planes);

    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), record.cameraPlanes);
    // Must be taken before the cull, which changes this plane.
    record.cameraFar = record.cameraPlanes[5].distance;
    camera->CalculateLayerCullDistances(record.layerOffsets);

    Matrix4x4f z = Matrix4x4f::identity;
    // With this matrix the result's x is the input's z, so shaders find the depth in x.
    z.Get(0, 0) = 0;
    z.Get(0, 2) = 1;
    const float n = m_NearClipPlane, f = m_FarClipPlane;
    // Brings x and y from -1 to 1 into the texture range 0 to 1. At the right edge clip x equals
    // w; halved and with 0.5 * w added it is w again, which divides to 1, while the left edge
    // gives 0.
    record.projector = Multiply(
        Multiply(Multiply(Multiply(Translation(0.5f, 0.5f, 0), p), s), ScaleMatrix(0.5f, 0.5f, 1)), w);
    // Depth as a fraction of the far distance: 25 with a far plane at 100 gives 0.25.
    record.distance = Multiply(Multiply(z, ScaleMatrix(1 / f, 1 / f, 1 / f)), w);
    const float e = 1 / (f - n);
    // Depth as a fraction of the way from near to far: with planes at 10 and 110, a depth of 60
    // gives 0.5.
    record.clip = Multiply(Multiply(Multiply(z, ScaleMatrix(e, e, e)), Translation(-n, -n, -n)), w);

    GfxDevice& device = GetGfxDevice();
    // ProjectOnRenderer changes the device's world matrix, so both matrices are put back after the
    // cull for whatever is drawn next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    float distances[32];
    // Giving all 32 layers the projector's own far distance means that no layer is cut off earlier
    // than the volume.
    for (float& d : distances)
        d = planes[5].distance;
    TimeManager* time = TimeManagerInstanceIfExists();
    // The culler takes a mask of layers to include, so the ignored ones are inverted.
    scene->CullScene(Vector3f::zero, &ProjectOnRenderer, &record, planes, ~m_IgnoreLayers.m_Bits, distances,
                     &camera->GetIntermediateRenderers(), false, time != nullptr ? time->GetFrameCount() : 0);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
