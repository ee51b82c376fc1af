/*
 * Exercises Instantiate and InstantiateAt: what a copy takes along, how its references, name,
 * pose, active state and hide flags come out, in which order copies awake, and when no copy is
 * made. The tests build small hierarchies through the fixture, copy one object and compare the
 * result with its source. Sources and returned copies are registered by instance ID, and teardown
 * resolves those IDs to destroy root game objects first and loose assets second. The static awake
 * hook of TestRenderer outlives a single test, so it has to be empty again when a test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/GameCode/AssetReferenceTestClasses.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Registers no class of its own, so the cloning code treats an instance as its base class
// Behaviour, which is abstract and cannot be created. Attached to a game object, it makes the copy
// of that object fail.
class AbstractClassBehaviour : public Behaviour
{
public:
    using Behaviour::Behaviour;
};

// Two-level hierarchy: parent (Transform, TestRenderer) with one child
// (Transform, TestRenderer); every object made is cleaned up afterwards.
class CloneObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAssetReferenceTestClasses();
        EnsureSceneEngine();
    }
    // Two passes over the same IDs: root game objects go first and take children and components
    // with them, then whatever is neither a game object nor a component is deleted. An ID whose
    // object has already gone resolves to null in the second pass and is skipped.
    void TearDown() override
    {
        // The hook can hold a lambda that captured a test's locals by reference, so it must be
        // dropped before teardown continues, even if an assertion ended the test early.
        TestRenderer::s_OnAwake = nullptr;
        for (int id : m_Tracked)
        {
            Object* object = InstanceIDToObjectIfLoaded(id);
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
            {
                Transform* transform = gameObject->QueryComponent<Transform>();
                // Children go with their root.
                if (transform == nullptr || transform->GetParent() == nullptr)
                    DestroyObjectImmediate(gameObject);
            }
        }
        for (int id : m_Tracked)
        {
            Object* object = InstanceIDToObjectIfLoaded(id);
            if (object != nullptr && dynamic_pptr_cast<Component>(object) == nullptr &&
                dynamic_pptr_cast<GameObject>(object) == nullptr)
                DeleteObject(object);
        }
    }

    // Returns its argument so that a creating call can be wrapped in place. Null is passed through
    // unrecorded, which leaves a failed Instantiate to the test's own assertion.
    Object* Track(Object* object)
    {
        if (object != nullptr)
            m_Tracked.push_back(object->GetInstanceID());
        return object;
    }

    // Creates the Transform first, then the renderer, so both stand in that order on the object.
    // EXPECT is used because the ASSERT macros return without a value and cannot compile in a
    // function that returns a reference.
    GameObject& MakeWithRenderer(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = NewGameObjectWithComponents(name, "Transform", nullptr);
        Track(gameObject);
        std::string error;
        EXPECT_NE(nullptr, AddComponentToGameObject(*gameObject, TestRenderer::s_ClassID, nullptr, &error)) << error;
        // Keeping the local values means the child's world pose shifts with the parent instead of
        // its local pose being recalculated.
        if (parent != nullptr)
            gameObject->QueryComponent<Transform>()->SetParent(parent, Transform::kLocalValuesStay);
        return *gameObject;
    }

    static TestRenderer* RendererOf(GameObject& gameObject)
    {
        return static_cast<TestRenderer*>(gameObject.FindComponentOfClass(TestRenderer::s_ClassID));
    }
    static GameObject* ChildObject(GameObject& gameObject, int index)
    {
        Transform* child = gameObject.QueryComponent<Transform>()->GetChild(index);
        return child != nullptr ? child->GetGameObjectPtr() : nullptr;
    }

    // IDs instead of pointers: destroying a root also deletes its tracked children, and a stored
    // pointer to one of them would dangle in the rest of the loop.
    std::vector<int> m_Tracked;
};
} // namespace

// Cloning a component copies the game object it sits on, with everything below, and returns the
// counterpart of the component that was passed in.
TEST_F(CloneObjectTest, ComponentCloneReturnsTheMatchingComponentOfACopiedHierarchy)
{
    GameObject& parent = MakeWithRenderer("Ship");
    GameObject& child = MakeWithRenderer("Turret", parent.QueryComponent<Transform>());
    RendererOf(child)->m_Value = 7;

    Object* clone = Track(Instantiate(RendererOf(parent)));
    TestRenderer* renderer = dynamic_pptr_cast<TestRenderer>(clone);
    ASSERT_NE(nullptr, renderer);
    EXPECT_NE(RendererOf(parent), renderer);
    GameObject& copy = renderer->GetGameObject();
    // The tracked clone is a component, which teardown passes over, so its game object must be
    // tracked as well or the copied hierarchy would survive the test.
    Track(&copy);
    EXPECT_NE(&parent, &copy);
    EXPECT_STREQ("Ship(Clone)", copy.GetName());
    EXPECT_STREQ("Ship", parent.GetName());
    EXPECT_EQ(RendererOf(copy), renderer);
    EXPECT_EQ(2, copy.ComponentCount());

    // The whole hierarchy below comes along; only the clone itself is renamed.
    ASSERT_EQ(1, copy.QueryComponent<Transform>()->GetChildrenCount());
    GameObject* childCopy = ChildObject(copy, 0);
    ASSERT_NE(nullptr, childCopy);
    EXPECT_NE(&child, childCopy);
    EXPECT_STREQ("Turret", childCopy->GetName());
    EXPECT_EQ(7, RendererOf(*childCopy)->m_Value);
    EXPECT_EQ(copy.QueryComponent<Transform>(), childCopy->QueryComponent<Transform>()->GetParent());
    // The source is untouched.
    EXPECT_EQ(1, parent.QueryComponent<Transform>()->GetChildrenCount());
    EXPECT_EQ(&child, ChildObject(parent, 0));
}

// Covers both kinds of reference field on TestRenderer: m_Target is redirected when it points at
// something that was copied too, while m_Material keeps its ID whatever it points at.
TEST_F(CloneObjectTest, InternalReferencesPointIntoTheCopyAndOtherReferencesStay)
{
    GameObject& parent = MakeWithRenderer("Root");
    GameObject& child = MakeWithRenderer("Child", parent.QueryComponent<Transform>());
    GameObject& outside = MakeWithRenderer("Outside");
    TestMaterial* material = static_cast<TestMaterial*>(Track(NewTestAsset<TestMaterial>("Paint")));

    TestRenderer* source = RendererOf(parent);
    source->m_Target.SetInstanceID(child.GetInstanceID());
    source->m_Material.SetInstanceID(material->GetInstanceID());
    RendererOf(child)->m_Target.SetInstanceID(outside.GetInstanceID());
    // A kept-by-copy reference stays even when it points into the copied set.
    RendererOf(child)->m_Material.SetInstanceID(parent.GetInstanceID());

    GameObject* copy = dynamic_pptr_cast<GameObject>(Track(Instantiate(&parent)));
    ASSERT_NE(nullptr, copy);
    GameObject* childCopy = ChildObject(*copy, 0);
    ASSERT_NE(nullptr, childCopy);

    // Root's m_Target held Child's ID and now holds the ID of Child's copy. The child's m_Target
    // named Outside, which was not copied, so that ID comes through unchanged.
    TestRenderer* rootRenderer = RendererOf(*copy);
    EXPECT_EQ(childCopy->GetInstanceID(), rootRenderer->m_Target.GetInstanceID());
    EXPECT_EQ(material->GetInstanceID(), rootRenderer->m_Material.GetInstanceID());
    EXPECT_EQ(copy, &rootRenderer->GetGameObject());
    TestRenderer* childRenderer = RendererOf(*childCopy);
    EXPECT_EQ(outside.GetInstanceID(), childRenderer->m_Target.GetInstanceID());
    EXPECT_EQ(parent.GetInstanceID(), childRenderer->m_Material.GetInstanceID());
    EXPECT_EQ(childCopy, &childRenderer->GetGameObject());
}

// The child sits at local (1, 2, 3) under a parent at x = 100, so its world x is 101. The copy has
// no parent, which makes its local values its world values: x comes out as 1, not 101.
TEST_F(CloneObjectTest, CopyOfAChildIsARootWithTheChildsLocalPose)
{
    GameObject& parent = MakeWithRenderer("Root");
    parent.QueryComponent<Transform>()->SetPosition(Vector3f(100.0f, 0.0f, 0.0f));
    GameObject& child = MakeWithRenderer("Child", parent.QueryComponent<Transform>());
    child.QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    MakeWithRenderer("Grandchild", child.QueryComponent<Transform>());

    GameObject* copy = dynamic_pptr_cast<GameObject>(Track(Instantiate(&child)));
    ASSERT_NE(nullptr, copy);
    Transform* transform = copy->QueryComponent<Transform>();
    EXPECT_EQ(nullptr, transform->GetParent());
    EXPECT_EQ(1, transform->GetChildrenCount());
    Vector3f position = transform->GetPosition();
    EXPECT_FLOAT_EQ(1.0f, position.x);
    EXPECT_FLOAT_EQ(2.0f, position.y);
    EXPECT_FLOAT_EQ(3.0f, position.z);
    // Still one child, so the copy was not added as a sibling of its source.
    EXPECT_EQ(1, parent.QueryComponent<Transform>()->GetChildrenCount());
}

// Parent and child are each switched off themselves, so an active child copy shows that the state
// is reset on every object of this hierarchy, not just on the root.
TEST_F(CloneObjectTest, InactiveSourcesGiveActiveCopies)
{
    GameObject& parent = MakeWithRenderer("Root");
    GameObject& child = MakeWithRenderer("Child", parent.QueryComponent<Transform>());
    child.MakeInactive(kScriptDeactivate);
    parent.MakeInactive(kScriptDeactivate);
    ASSERT_FALSE(parent.IsActive());

    GameObject* copy = dynamic_pptr_cast<GameObject>(Track(Instantiate(&parent)));
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->IsActive());
    ASSERT_NE(nullptr, ChildObject(*copy, 0));
    EXPECT_TRUE(ChildObject(*copy, 0)->IsActive());
    EXPECT_TRUE(RendererOf(*copy)->IsActive());
    EXPECT_FALSE(parent.IsActive());
}

// The script is attached to the root before the child exists, which makes walk order and
// class-group order give different results for the child's renderer.
TEST_F(CloneObjectTest, CopiesAwakeInClassGroupOrderWithClearedHideFlags)
{
    GameObject& parent = MakeWithRenderer("Root");
    MonoBehaviour* script = Object::Produce<MonoBehaviour>();
    script->Reset();
    parent.AttachComponent(*script);
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_TRUE(script->IsAddedToManager());
    MakeWithRenderer("Child", parent.QueryComponent<Transform>());
    parent.SetHideFlags(1);

    // In walk order the root's script comes before the child's renderer; in
    // class-group order every other component is awake before any script.
    std::vector<bool> scriptAwakeAtRendererAwake;
    // Installed after the sources are built, so only the copies' awakes are recorded. Each
    // renderer climbs to its root and notes whether the script there is already added to its
    // manager, which requires the copied parent links to be in place by then.
    TestRenderer::s_OnAwake = [&](TestRenderer& renderer) {
        GameObject* root = &renderer.GetGameObject();
        while (Transform* up = root->QueryComponent<Transform>()->GetParent())
            root = up->GetGameObjectPtr();
        Behaviour* copiedScript = static_cast<Behaviour*>(root->FindComponentOfClass(MonoBehaviour::kClassID));
        scriptAwakeAtRendererAwake.push_back(copiedScript != nullptr && copiedScript->IsAddedToManager());
    };

    GameObject* copy = dynamic_pptr_cast<GameObject>(Track(Instantiate(&parent)));
    TestRenderer::s_OnAwake = nullptr;
    ASSERT_NE(nullptr, copy);
    // One entry for each of the two copied renderers. Walk order would give {false, true}, because
    // the root's script would be awake before the child's renderer.
    EXPECT_EQ(std::vector<bool>({false, false}), scriptAwakeAtRendererAwake);
    Behaviour* copiedScript = static_cast<Behaviour*>(copy->FindComponentOfClass(MonoBehaviour::kClassID));
    ASSERT_NE(nullptr, copiedScript);
    EXPECT_TRUE(copiedScript->IsAddedToManager());
    EXPECT_EQ(int(kInstantiateOrCreateFromCodeAwakeFromLoad), RendererOf(*copy)->awakeMode);
    EXPECT_EQ(0, copy->GetHideFlags());
    EXPECT_EQ(0, RendererOf(*copy)->GetHideFlags());
    EXPECT_EQ(1, parent.GetHideFlags());
}

// Paint refers to Stripes, yet copying Paint adds no second texture: the count stays equal and the
// copy holds the same texture ID.
TEST_F(CloneObjectTest, AssetsAreCopiedAloneAndNeverPlaced)
{
    TestMaterial* material = static_cast<TestMaterial*>(Track(NewTestAsset<TestMaterial>("Paint")));
    TestTexture* texture = static_cast<TestTexture*>(Track(NewTestAsset<TestTexture>("Stripes")));
    material->m_Texture.SetInstanceID(texture->GetInstanceID());
    const size_t texturesBefore = Object::FindObjectsOfClassID(TestTexture::s_ClassID, nullptr);

    TestMaterial* copy = dynamic_pptr_cast<TestMaterial>(Track(Instantiate(material)));
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("Paint(Clone)", copy->GetName());
    EXPECT_EQ(texture->GetInstanceID(), copy->m_Texture.GetInstanceID());
    EXPECT_EQ(texturesBefore, Object::FindObjectsOfClassID(TestTexture::s_ClassID, nullptr));

    // A material has no transform to place, so the position and rotation have no effect and the
    // call still has to return a plain copy.
    TestMaterial* placed = dynamic_pptr_cast<TestMaterial>(
        Track(InstantiateAt(material, Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f))));
    ASSERT_NE(nullptr, placed);
    EXPECT_STREQ("Paint(Clone)", placed->GetName());
}

TEST_F(CloneObjectTest, InstantiateAtPlacesTheCopysRootTransform)
{
    GameObject& parent = MakeWithRenderer("Root");
    parent.QueryComponent<Transform>()->SetPosition(Vector3f(5.0f, 5.0f, 5.0f));
    // A quaternion stores half the turn: 0.25 * pi is 45 degrees, so y and w are both about 0.7071
    // and the result is a 90 degree turn about the y axis.
    const float halfAngle = 0.25f * float(M_PI);
    const Quaternionf quarterTurn(0.0f, std::sin(halfAngle), 0.0f, std::cos(halfAngle));

    Object* clone = Track(InstantiateAt(RendererOf(parent), Vector3f(1.0f, 2.0f, 3.0f), quarterTurn));
    TestRenderer* renderer = dynamic_pptr_cast<TestRenderer>(clone);
    ASSERT_NE(nullptr, renderer);
    Track(&renderer->GetGameObject());
    Transform* transform = renderer->GetGameObject().QueryComponent<Transform>();
    EXPECT_FLOAT_EQ(2.0f, transform->GetPosition().y);
    EXPECT_NEAR(quarterTurn.y, transform->GetRotation().y, 1e-6f);
    EXPECT_NEAR(quarterTurn.w, transform->GetRotation().w, 1e-6f);
    EXPECT_STREQ("Root(Clone)", renderer->GetName());
    EXPECT_FLOAT_EQ(5.0f, parent.QueryComponent<Transform>()->GetPosition().x);
}

// Failure is reported as a null result plus a log message, and it must leave the number of living
// objects as it was.
TEST_F(CloneObjectTest, NullAndUncreatableSourcesGiveNoCopy)
{
    LogCapture log;
    const size_t objectsBefore = Object::FindObjectsOfClassID(Object::kClassID, nullptr);
    EXPECT_EQ(nullptr, Instantiate(nullptr));
    EXPECT_EQ(nullptr, InstantiateAt(nullptr, Vector3f(), Quaternionf()));
    EXPECT_TRUE(log.Contains("The object to instantiate is null."));

    // A component of an abstract class (made outside the registry).
    AbstractClassBehaviour* abstractSource = NewTestObject<AbstractClassBehaviour>();
    GameObject& holder = MakeWithRenderer("Holder");
    holder.AttachComponent(*abstractSource);
    log.Clear();
    EXPECT_EQ(nullptr, Instantiate(&holder));
    EXPECT_TRUE(log.Contains("Could not instantiate an object of class Behaviour: the class cannot be created."));
    // Nothing half-made is left behind.
    EXPECT_EQ(objectsBefore + 4, Object::FindObjectsOfClassID(Object::kClassID, nullptr));
}
