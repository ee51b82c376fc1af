/*
 * Creates each kind of primitive game object and checks its name, its components and the mesh and
 * material it refers to, with and without a built-in resources file. The fixture tracks what it
 * creates and empties the process-wide resource manager and the object tables between tests. Tests
 * that need resources write a file into a scratch folder, map and register it, and only then
 * create objects. They finish by tearing down by hand, because loaded objects, the persistent
 * manager and the folder have to go in that order.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Dynamics/Primitives.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Utilities/File.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "tools/lib/PrimitiveMeshes.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
class PrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The resource manager outlives a test, so it is reset on both sides: here against what
        // ran before, and in TearDown for what runs next.
        GetBuiltinResourceManager().ResetForTests();
    }

    // Game objects go first, since their filters and renderers refer to the meshes and materials
    // removed last. Meshes and materials are found by class and not from a list, which also
    // catches those that were loaded from a file while an object was being made.
    void TearDown() override
    {
        for (GameObject* gameObject : m_Created)
            DestroyObjectImmediate(gameObject);
        GetBuiltinResourceManager().ResetForTests();
        for (int classID : {int(Mesh::kClassID), int(Material::kClassID)})
        {
            std::vector<Object*> objects;
            // The objects are gathered into a list of their own first, so deleting them can't
            // disturb the search that found them.
            Object::FindObjectsOfClassID(classID, &objects);
            for (Object* object : objects)
                DeleteObjectLocked(object);
        }
    }

    // A null result is handed on but not recorded, so an unknown kind can be tested through the
    // same helper.
    GameObject* Create(int kind)
    {
        GameObject* gameObject = CreatePrimitive(kind);
        if (gameObject != nullptr)
            m_Created.push_back(gameObject);
        return gameObject;
    }

    // Lists the names by component index, so a comparison checks the order and the number of
    // components as well as their classes.
    static std::vector<std::string> ComponentClassNames(GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.ComponentCount(); ++i)
            names.push_back(Object::ClassNameOf(gameObject.GetComponentClassIDAt(i)));
        return names;
    }

    // Objects that TearDown destroys. It does not empty the list, so a test that calls TearDown
    // itself must clear the list afterwards.
    std::vector<GameObject*> m_Created;
};
} // namespace

TEST_F(PrimitivesTest, EachKindHasItsNameAndComponentsInOrder)
{
    struct Case
    {
        int kind;
        const char* name;
        const char* collider;
    };
    // Kind and collider don't map one to one: the cylinder shares the capsule's collider, and the
    // plane alone collides with its mesh.
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", "SphereCollider"},     {kPrimitiveCapsule, "Capsule", "CapsuleCollider"},
        {kPrimitiveCylinder, "Cylinder", "CapsuleCollider"}, {kPrimitiveCube, "Cube", "BoxCollider"},
        {kPrimitivePlane, "Plane", "MeshCollider"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* gameObject = Create(c.kind);
        ASSERT_NE(nullptr, gameObject);
        EXPECT_STREQ(c.name, gameObject->GetName());
        EXPECT_TRUE(gameObject->IsActive());
        EXPECT_EQ((std::vector<std::string>{"Transform", "MeshFilter", c.collider, "MeshRenderer"}),
                  ComponentClassNames(*gameObject));
    }
}

TEST_F(PrimitivesTest, AnUnknownKindMakesNothing)
{
    // With a null list the search only counts. Comparing counts shows that no game object was made
    // and then left behind, which the null result alone would not prove.
    const size_t before = Object::FindObjectsOfClassID(GameObject::kClassID, nullptr);
    for (int kind : {-1, 5, 1000})
        EXPECT_EQ(nullptr, Create(kind)) << kind;
    EXPECT_EQ(before, Object::FindObjectsOfClassID(GameObject::kClassID, nullptr));
}

TEST_F(PrimitivesTest, WithoutBuiltinResourcesTheReferencesStayEmpty)
{
    LogCapture log;
    GameObject* gameObject = Create(kPrimitiveCube);
    ASSERT_NE(nullptr, gameObject);
    // Instance ID 0 is the empty reference. The object is still complete without resources: the
    // filter is there and the renderer keeps one material slot, with nothing in it.
    EXPECT_EQ(0, gameObject->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID());
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    ASSERT_EQ(1, renderer->GetMaterialCount());
    EXPECT_EQ(0, renderer->GetMaterial(0).GetInstanceID());
    // Making a primitive with nothing registered is an accepted state, so it must not log
    // anything.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PrimitivesTest, TheBuiltinMeshAndDefaultMaterialAreUsed)
{
    const std::string folder = MakeScratchFolder("nivex-primitives");
    ASSERT_FALSE(folder.empty());
    // Allocated by hand so that it can be deleted at a chosen point, after the loaded objects and
    // before the folder.
    PathNamePersistentManager* manager = new PathNamePersistentManager(2);
    {
        // The built-in resources file at the local IDs of "New-Sphere.fbx" and
        // "Default-Diffuse.mat".
        SerializedFileWriter writer;
        Mesh* mesh = Object::Produce<Mesh>();
        Material* material = Object::Produce<Material>();
        EXPECT_TRUE(writer.AddObject(10207, *mesh));
        EXPECT_TRUE(writer.AddObject(10302, *material));
        // The source objects are gone before the file is even written, so the mesh and material
        // found later can only have come from the file.
        DeleteObject(mesh);
        DeleteObject(material);
        ASSERT_TRUE(writer.WriteToFile(std::string(folder) + "/" + kBuiltinResourcesFileName));
    }
    // Mapping and registering must both be done before Create, because the references are filled
    // in while the primitive is being made.
    AddBuiltinResourcesPathRemap(*manager, folder);
    GetBuiltinResourceManager().RegisterBuiltinResources();

    GameObject* gameObject = Create(kPrimitiveSphere);
    ASSERT_NE(nullptr, gameObject);
    Mesh* sphere = GetBuiltinPrimitiveMesh("New-Sphere.fbx");
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(nullptr, GetBuiltinPrimitiveMesh("No-Such-Mesh.fbx"));
    EXPECT_EQ(sphere, gameObject->QueryComponent<MeshFilter>()->GetSharedMesh().Dereference());
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    EXPECT_EQ(sphere, renderer->GetMeshReference().Dereference()) << "the filter hands its mesh to the renderer";
    // Two failed lookups would also compare equal, which is why the null check follows.
    EXPECT_EQ(ResourceManager::GetBuiltinResource<Material>("Default-Diffuse.mat"),
              renderer->GetMaterial(0).Dereference());
    EXPECT_NE(nullptr, renderer->GetMaterial(0).Dereference());

    // Run by hand while the persistent manager still exists, so that the objects loaded through it
    // go before it does.
    TearDown();
    delete manager;
    DeleteFileOrFolderRecursive(folder);
    // The framework calls TearDown once more after the test. The pointers are dangling by now, and
    // leaving them in the list would destroy the objects twice.
    m_Created.clear();
}

TEST_F(PrimitivesTest, GeneratedDefaultResourcesGiveEachKindItsShapedMesh)
{
    const std::string folder = MakeScratchFolder("nivex-primitives");
    ASSERT_FALSE(folder.empty());
    PathNamePersistentManager* manager = new PathNamePersistentManager(2);
    // The meshes alone: the shaders of the full file need a graphics device.
    SerializedFileWriter writer;
    ASSERT_TRUE(AddPrimitiveMeshResources(writer));
    ASSERT_TRUE(writer.WriteToFile(std::string(folder) + "/" + kBuiltinResourcesFileName));
    AddBuiltinResourcesPathRemap(*manager, folder);
    GetBuiltinResourceManager().RegisterBuiltinResources();

    struct Case
    {
        int kind;
        const char* meshName;
        Vector3f extent;
        int vertexCount;
    };
    // Extents are half sizes, so the capsule and cylinder are 2 high and the plane is 10 wide. The
    // cube has 24 vertices, 4 for each of 6 faces, so that faces share no normals. The plane's 121
    // are a grid of 11 by 11. A count of -1 skips the check for the rounded kinds.
    const Case cases[] = {
        {kPrimitiveCube, "Cube.fbx", Vector3f(0.5f, 0.5f, 0.5f), 24},
        {kPrimitiveSphere, "New-Sphere.fbx", Vector3f(0.5f, 0.5f, 0.5f), -1},
        {kPrimitiveCapsule, "New-Capsule.fbx", Vector3f(0.5f, 1.0f, 0.5f), -1},
        {kPrimitiveCylinder, "New-Cylinder.fbx", Vector3f(0.5f, 1.0f, 0.5f), -1},
        {kPrimitivePlane, "New-Plane.fbx", Vector3f(5.0f, 0.0f, 5.0f), 121},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.meshName);
        GameObject* gameObject = Create(c.kind);
        ASSERT_NE(nullptr, gameObject);
        Mesh* mesh = gameObject->QueryComponent<MeshFilter>()->GetSharedMesh().Dereference();
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(mesh, GetBuiltinPrimitiveMesh(c.meshName));
        EXPECT_STREQ(c.meshName, mesh->GetName());
        const AABB& bounds = mesh->GetBounds();
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(bounds.m_Center[axis], 0.0f, 1e-5f);
            EXPECT_NEAR(bounds.m_Extent[axis], c.extent[axis], 1e-5f);
        }
        // The collider was reset again once the mesh was there, and fits it.
        if (BoxCollider* box = gameObject->QueryComponent<BoxCollider>())
        {
            // The box size is a full length, twice the extent: 2 * 0.5 = 1 on each axis.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(box->GetSize()[axis], 2 * c.extent[axis], 1e-5f);
        }
        if (SphereCollider* sphere = gameObject->QueryComponent<SphereCollider>())
        {
            EXPECT_NEAR(sphere->GetRadius(), c.extent.x, 1e-5f);
        }
        // The cylinder comes through here too, since it carries a capsule collider: radius 0.5 and
        // height 2 * 1 = 2. The plane matches none of the three branches.
        if (CapsuleCollider* capsule = gameObject->QueryComponent<CapsuleCollider>())
        {
            EXPECT_NEAR(capsule->GetRadius(), c.extent.x, 1e-5f);
            EXPECT_NEAR(capsule->GetHeight(), 2 * c.extent.y, 1e-5f);
        }
        if (c.vertexCount > 0)
        {
            EXPECT_EQ(c.vertexCount, mesh->GetVertexCount());
        }
        EXPECT_EQ(mesh->GetNormals().size(), size_t(mesh->GetVertexCount()));
        EXPECT_GE(mesh->GetCollisionTriangles().size(), 3u);
        // Every triangle faces the way its vertices' normals point.
        Mesh::TriangleList triangles;
        mesh->GetTriangles(triangles);
        // Writing the bound as t + 2 keeps the unsigned arithmetic from wrapping on an empty list,
        // and stops before an incomplete last triple.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3f& a = mesh->GetVertices()[triangles[t]];
            const Vector3f face =
                Cross(mesh->GetVertices()[triangles[t + 1]] - a, mesh->GetVertices()[triangles[t + 2]] - a);
            // The cross product of two edges follows the winding order, and its dot product with
            // the summed normals is positive only if both point to the same side. A triangle
            // without area gives 0 and fails as well.
            EXPECT_GT(Dot(face, mesh->GetNormals()[triangles[t]] + mesh->GetNormals()[triangles[t + 1]] +
                                    mesh->GetNormals()[triangles[t + 2]]),
                      0.0f)
                << "triangle " << t / 3;
        }
    }
    // The default material belongs to another part of the file; no mesh was missing.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find(".fbx")) << entry.message;

    // The same closing order as in the test before: objects, manager, folder, then the stale
    // pointers.
    TearDown();
    delete manager;
    DeleteFileOrFolderRecursive(folder);
    m_Created.clear();
}
