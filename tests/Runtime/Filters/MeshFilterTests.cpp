/*
 * Checks how a MeshFilter hands its mesh to the components beside it and how it makes a mesh of
 * its own on request. The tests build a game object, give its filter a shared mesh or none, and
 * read the result back through the filter, the renderer or the emitter. Meshes from NewNamedMesh
 * are listed for clean-up when they are made, but a mesh made by a filter is not, so a test has to
 * pass it to Track.
 */
#include <gtest/gtest.h>

#include <string>

#include "MeshTestSupport.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

class MeshFilterTest : public MeshTest
{
protected:
    // Game objects go first, while the meshes their components refer to still exist; MeshTest then
    // deletes the meshes by instance ID. The list holds raw pointers, so a test must not destroy a
    // listed game object itself.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        MeshTest::TearDown();
    }

    GameObject* NewFiltered(const char* name, bool withRenderer)
    {
        // The nullptr at the end closes the variable-length list of component names.
        GameObject* gameObject = withRenderer ? NewGameObjectWithComponents(name, "MeshFilter", "MeshRenderer", nullptr)
                                              : NewGameObjectWithComponents(name, "MeshFilter", nullptr);
        m_GameObjects.push_back(gameObject);
        return gameObject;
    }

    Mesh* NewNamedMesh(const char* name)
    {
        Mesh* mesh = NewMesh();
        mesh->SetName(name);
        const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(v, 3);
        const int indices[] = {0, 1, 2};
        mesh->SetTriangles(indices, 3, 0, false);
        return mesh;
    }

    // Copies made by the filters, for clean-up.
    void Track(Mesh* mesh) { m_Objects.push_back(mesh->GetInstanceID()); }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(MeshFilterTest, ReadingTheMeshMakesOneOwnCopyPerFilter)
{
    Mesh* shared = NewNamedMesh("Rock");
    GameObject* first = NewFiltered("First", true);
    MeshFilter* filter = first->QueryComponent<MeshFilter>();
    filter->SetSharedMesh(PPtr<Mesh>(shared));

    Mesh* copy = filter->GetInstantiatedMesh();
    // Tracked ahead of the ASSERT, which would leave the test on failure and skip the clean-up
    // entry.
    Track(copy);
    ASSERT_NE(copy, shared);
    EXPECT_EQ(std::string(copy->GetName()), "Rock Instance");
    EXPECT_EQ(copy->GetOwner(), filter->GetInstanceID());
    EXPECT_EQ(copy->GetVertexCount(), 3);
    EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(copy));
    EXPECT_EQ(first->QueryComponent<MeshRenderer>()->GetMeshReference(), PPtr<Mesh>(copy));
    // The copy's owner is this filter by now, so asking again returns the same mesh instead of
    // copying once more.
    EXPECT_EQ(filter->GetInstantiatedMesh(), copy);

    // A second filter sharing that copy gets a copy of the copy.
    GameObject* second = NewFiltered("Second", false);
    MeshFilter* other = second->QueryComponent<MeshFilter>();
    other->SetSharedMesh(PPtr<Mesh>(copy));
    Mesh* copyOfCopy = other->GetInstantiatedMesh();
    Track(copyOfCopy);
    // The suffix is added a second time because the mesh being read is owned by the first filter,
    // not by this one.
    EXPECT_EQ(std::string(copyOfCopy->GetName()), "Rock Instance Instance");
}

TEST_F(MeshFilterTest, WithoutAMeshTheFilterGetsAnEmptyOneNamedAfterItsGameObject)
{
    GameObject* gameObject = NewFiltered("Empty Thing", true);
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    Mesh* mesh = filter->GetInstantiatedMesh();
    ASSERT_NE(mesh, nullptr);
    Track(mesh);
    EXPECT_EQ(std::string(mesh->GetName()), "Empty Thing");
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(filter->GetSharedMesh(), PPtr<Mesh>(mesh));
    EXPECT_EQ(gameObject->QueryComponent<MeshRenderer>()->GetMeshReference(), PPtr<Mesh>(mesh));
}

TEST_F(MeshFilterTest, SiblingsAddedLaterAndAwakeningReceiveTheMesh)
{
    Mesh* mesh = NewNamedMesh("Rock");
    GameObject* gameObject = NewFiltered("Thing", false);
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    filter->SetSharedMesh(PPtr<Mesh>(mesh));

    // SetSharedMesh ran before either component existed, so they can get the mesh only through the
    // hand-over that MeshFilter::InitializeClass registers during the engine set-up.
    AddComponentsByName(*gameObject, "MeshRenderer", "MeshParticleEmitter", nullptr);
    EXPECT_EQ(gameObject->QueryComponent<MeshRenderer>()->GetMeshReference(), PPtr<Mesh>(mesh));
    MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(mesh));

    Mesh* other = NewNamedMesh("Other");
    filter->SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(other));
    // Emptying the renderer directly leaves the filter's own reference as it was, so the mesh can
    // come back only if Awake hands it over again.
    gameObject->QueryComponent<MeshRenderer>()->SetSharedMesh(PPtr<Mesh>());
    filter->Awake(kDidLoadFromDisk);
    EXPECT_EQ(gameObject->QueryComponent<MeshRenderer>()->GetMeshReference(), PPtr<Mesh>(other));
}

TEST_F(MeshFilterTest, StoredFormIsTheMeshReference)
{
    GameObject* gameObject = NewFiltered("Thing", false);
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    TypeTreeNode tree;
    GenerateTypeTree(*filter, tree);
    const TypeTreeNode* mesh = FindTypeTreeChild(tree, "m_Mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_Type, "PPtr<Mesh>");
    // The mask keeps the low 12 bits, where 2050 (2048 + 2) fits; higher bits may differ without
    // failing the test.
    EXPECT_EQ(mesh->m_MetaFlag & 0xFFF, 2050);
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_Mesh");
}
