// A mesh renderer draws its mesh through a material's pass on the headless
// context: real pixels under the camera's matrices.
#include "CameraFixture.h"

#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/Filters/DrawMesh.h"
#include "Support/ShaderAssets.h"

namespace
{
// The pass outputs the constant colour _Color, red by default, whatever the texture holds. Cull
// Off keeps the result independent of the triangles' winding.
const char* const kRedShader =
    "Shader \"Test/Red\" { Properties { _Color (\"c\", Color) = (1,0,0,1) _MainTex (\"t\", 2D) = \"white\" { } } "
    "SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }";

// Puts a scene and a render manager into the global table and provides a cube, so that a camera
// and a mesh renderer can draw real pixels.
class MeshRendererDrawTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureRendererClasses();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kSceneSlot] = m_Scene = Object::Produce<Scene>();
        table.managers[kRenderManagerSlot] = m_RenderManager = Object::Produce<RenderManager>();
        // The window matches the render target's size, so the camera's aspect is that of the
        // pixels read back.
        m_RenderManager->SetWindowRect(Rectf(0, 0, kSize, kSize));
        m_Cube = NewCubeMesh();
    }
    void TearDown() override
    {
        // Game objects go first, while scene and render manager are still in their slots, and the
        // pending scene updates are then flushed. The slots are cleared before the managers are
        // deleted, so that no lookup finds a dead one.
        for (int id : m_GameObjects)
            DestroyGameObjectIfAlive(id);
        Renderer::ProcessPendingSceneUpdates();
        GlobalManagerTable& table = GetGlobalManagerTable();
        table.managers[kSceneSlot] = nullptr;
        table.managers[kRenderManagerSlot] = nullptr;
        DeleteObject(m_Scene);
        DeleteObject(m_RenderManager);
        DestroyObjectImmediate(m_Cube);
        ShaderAssetTest::TearDown();
    }
    GameObject& Make(const char* name, const Vector3f& position, const char* component)
    {
        GameObject* go = NewGameObjectWithComponents(name, "Transform", component, nullptr);
        // The ID is stored instead of the pointer, so teardown can skip an object that a test has
        // already destroyed.
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        return *go;
    }
    // The camera's matrices on the device, as the render loop sets them.
    Camera& LoadCamera()
    {
        // The eye stands 3 units back on z and keeps its default rotation, looking along +z at the
        // origin.
        Camera& camera = *Make("Eye", Vector3f(0, 0, -3), "Camera").QueryComponent<Camera>();
        device->SetProjectionMatrix(camera.GetProjectionMatrix());
        device->SetViewMatrix(camera.GetWorldToCameraMatrix());
        return camera;
    }

    // Created in SetUp and deleted in TearDown; the table slots only refer to them.
    Scene* m_Scene = nullptr;
    RenderManager* m_RenderManager = nullptr;
    Mesh* m_Cube = nullptr;
    std::vector<int> m_GameObjects;
};
} // namespace

TEST_F(MeshRendererDrawTest, CubeDrawsInTheMaterialColourUnderTheCamera)
{
    LoadCamera();
    GameObject& cube = Make("Cube", Vector3f(0, 0, 0), "MeshFilter");
    cube.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Cube));
    // The renderer is added after the filter has its mesh.
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponentByClassName(cube, "MeshRenderer", nullptr));
    Material* material = MakeMaterial(MakeShader(kRedShader));
    renderer.SetMaterial(PPtr<Material>(material), 0);

    ClearScreen();
    // SetPass makes the material's state current and returns the channels the pass reads. Render
    // takes those channels, so this has to come before it; null would mean there is no pass to
    // draw with.
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    // The world matrix is set by the caller, as Render is handed just the sub-mesh and the
    // channels.
    SetWorldMatrixFromTransform(renderer.GetRenderTransform());
    renderer.Render(renderer.GetSubsetIndex(0), *channels);
    // Tolerance 1 per channel for the fixed-function path's rounding.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(0.5f, 0.5f), 1));
    // The corners must keep the clear colour: without the camera's projection and distance the
    // cube would not be limited to the middle of the image.
    for (auto [x, y] : {std::pair{0.05f, 0.05f}, {0.95f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}})
        EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(x, y), 1)) << x << ", " << y;
}

TEST_F(MeshRendererDrawTest, ImmediateDrawTakesTheCurrentCameraAndTheMatrix)
{
    Camera& camera = LoadCamera();
    // The current camera is set while the device's view is made identity. The draw has to take its
    // view from the camera, and the identity gives the last check a known value to find restored.
    m_RenderManager->SetCurrentCamera(&camera);
    device->SetViewMatrix(Matrix4x4f::identity);
    Material* material = MakeMaterial(MakeShader(kRedShader));
    ClearScreen();
    const ChannelAssigns* channels = material->SetPass(0);
    ASSERT_NE(channels, nullptr);
    Matrix4x4f matrix;
    // Moved 1.2 units along +x, the cube shows right of the centre at 0.85 and leaves the centre
    // itself clear, which shows that the matrix was applied.
    matrix.MakeTranslation(Vector3f(1.2f, 0, 0));
    // A sub-mesh of -1 draws the whole mesh.
    DrawMeshWithMatrix(*channels, *m_Cube, matrix, -1);
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(0.85f, 0.5f), 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 0, 255), ReadAt(0.5f, 0.5f), 1));
    EXPECT_TRUE(Matrix4x4f::IsIdentity(device->GetViewMatrix(), 1e-6f)) << "the view is restored";
}
