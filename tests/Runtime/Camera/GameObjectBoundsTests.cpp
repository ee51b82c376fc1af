// A game object's bounds come from its renderer in the scene, else its mesh.
#include "CameraFixture.h"

#include "Runtime/Camera/GameObjectBounds.h"

TEST_F(CameraTest, GameObjectBoundsComeFromTheRendererThenTheMesh)
{
    MeshRenderer& renderer = MakeRenderer("Cube", Vector3f(1, 2, 3));
    GameObject& cube = renderer.GetGameObject();
    cube.QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 2));
    AABB world, local;
    ASSERT_TRUE(GetWorldAABBOfGameObject(cube, world));
    EXPECT_EQ(world.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(world.m_Extent, Vector3f(1, 1, 1));
    ASSERT_TRUE(GetLocalAABBOfGameObject(cube, local));
    EXPECT_EQ(local.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));

    // The renderer off: the mesh's box through the transform. A static batch
    // changes the renderer's box but not the mesh's.
    renderer.SetSubsetIndex(0, 0);
    ASSERT_TRUE(GetWorldAABBOfGameObject(cube, world));
    EXPECT_EQ(world.m_Center, Vector3f(0, 0, 0));
    renderer.SetEnabled(false);
    ASSERT_TRUE(GetWorldAABBOfGameObject(cube, world));
    EXPECT_EQ(world.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(world.m_Extent, Vector3f(1, 1, 1));

    GameObject& empty = MakeObject("Empty", Vector3f(5, 5, 5));
    AddComponent<MeshFilter>(empty);
    EXPECT_FALSE(GetWorldAABBOfGameObject(empty, world));
    EXPECT_EQ(world, AABB::zero);
    EXPECT_FALSE(GetLocalAABBOfGameObject(empty, local));
    EXPECT_EQ(local, AABB::zero);
}
