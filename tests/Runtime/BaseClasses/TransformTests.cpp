/*
 * Exercises the transform hierarchy: scale kinds, parenting, change messages, cached matrices,
 * world values, path search, stored bytes and the repair of loaded data. Tests about messages use
 * game objects with a listening Rigidbody, whose callback appends to gChanges; tests about
 * geometry use bare transforms, which send none. The fixture remembers what it made by instance ID
 * and removes it afterwards. For loaded data, TransformBytes builds the stored form by hand, so a
 * test can read in hierarchies that the setters would refuse to create.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
// Every "OnTransformChanged" delivered to a listening component, in order.
struct ChangeRecord
{
    Object* receiver;
    int type;
    int mask;
};
// Kept outside the fixture because the message callback is a plain function and has no access to
// the test object.
std::vector<ChangeRecord> gChanges;

void RecordTransformChanged(Object* receiver, int, const MessageData& data)
{
    gChanges.push_back({receiver, data.type, data.GetInt()});
}

// A component that listens: Rigidbody receives the message with the int mask.
void EnsureListenerRegistered()
{
    // The registration lasts for the whole process, so it happens once; a second callback for the
    // same message could disturb the counts that the tests compare.
    static bool registered = false;
    EnsureEngineClassRegistry();
    if (registered)
        return;
    GameObject::AddMessageCallback(Rigidbody::kClassID, kTransformChanged, &RecordTransformChanged,
                                   MessageIdentifier::kIntParameter);
    // Built after the callback is added, so that the table takes it into account.
    GameObject::BuildClassMessageTable();
    registered = true;
}

class TransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureListenerRegistered();
        gChanges.clear();
    }

    void TearDown() override
    {
        for (int id : m_GameObjects)
        {
            // Looked up by ID, because destroying an earlier tree may already have removed this
            // object.
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(id));
            Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
            // Only roots are destroyed here, since a tree takes its children with it. A child
            // whose root comes later in the list is skipped and goes with that root.
            if (transform != nullptr && transform->GetParent() == nullptr)
                DestroyGameObjectTree(*gameObject);
        }
        for (int id : m_BareTransforms)
        {
            if (Object* transform = InstanceIDToObjectIfLoaded(id))
                DeleteObject(transform);
        }
        // The destruction above may have sent messages too, and the records point to receivers
        // that no longer exist.
        gChanges.clear();
    }

    // An active game object with a Transform; a listener also gets a component
    // that receives "OnTransformChanged".
    Transform* NewObject(const char* name, bool listens = true, Transform* father = nullptr)
    {
        GameObject* gameObject = Object::Produce<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        gameObject->AttachComponent(*transform);
        if (listens)
        {
            Rigidbody* listener = Object::Produce<Rigidbody>();
            listener->Reset();
            gameObject->AttachComponent(*listener);
        }
        gameObject->MakeActive();
        m_GameObjects.push_back(gameObject->GetInstanceID());
        if (father != nullptr)
            transform->SetParent(father, Transform::kLocalValuesStay);
        gChanges.clear();
        return transform;
    }

    // A transform without a game object: geometry only, no messages.
    Transform* NewBareTransform(Transform* father = nullptr)
    {
        // Tracked separately from the game objects, because no game object owns it and it has to
        // be deleted directly.
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        m_BareTransforms.push_back(transform->GetInstanceID());
        if (father != nullptr)
            transform->SetParent(father, Transform::kLocalValuesStay);
        return transform;
    }

    static Object* Listener(Transform* transform)
    {
        // Messages are recorded with the component that received them, so a transform has to be
        // translated to its Rigidbody before records can be matched.
        return transform->GetGameObject().FindComponentOfClass(Rigidbody::kClassID);
    }

    // The masks one object's listener received, in order.
    static std::vector<int> MasksOf(Transform* transform)
    {
        std::vector<int> masks;
        for (const ChangeRecord& record : gChanges)
        {
            if (record.receiver == Listener(transform))
                masks.push_back(record.mask);
        }
        return masks;
    }

    // Instance IDs instead of pointers, so that objects destroyed by a test can still be looked up
    // without touching freed memory.
    std::vector<int> m_GameObjects;
    std::vector<int> m_BareTransforms;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-5f)
{
    // For example, (0, 0, 0, -1) against the expected (0, 0, 0, 1) has the dot product -1; the
    // sign turns w into 1 and the comparison holds.
    const float sign = Dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}

Quaternionf Rotation(const Vector3f& axis, float radians)
{
    return AxisAngleToQuaternion(axis, radians);
}
}  // namespace

// ---------------------------------------------------------------------------
// Scale kinds

TEST_F(TransformTest, ScaleKindsOfLocalScaleAndOfTheChain)
{
    // Separates what the child's own scale gives from what the whole chain gives, since the two
    // can differ: a child of scale 1 under a father of scale 2 has its own kind 1 but the combined
    // kind 2.
    struct Case
    {
        Vector3f fatherScale;
        Vector3f childScale;
        int childLocalKind;
        int combinedKind;
    };
    // Kind 1 is no scale, 2 a uniform one and 4 a non-uniform one; 12 is 4 with the bit 8 added.
    // Locally the 8 appears as soon as one axis is zero or negative, so (-1, -1, 1) gives 12. In
    // the chain two negative axes cancel and leave 4, while three keep 12. Small differences are
    // tolerated: 0.5 beside 0.50009 is still uniform, but 1.0002 beside 1 is not.
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 1, 1},
        {{1, 1, 1}, {1.00005f, 1, 0.99995f}, 1, 1},
        {{1, 1, 1}, {0.5f, 0.50009f, 0.5f}, 2, 2},
        {{1, 1, 1}, {1, 1, 1.0002f}, 4, 4},
        {{1, 1, 1}, {-1, -1, -1}, 12, 12},
        {{1, 1, 1}, {-1, -1, 1}, 12, 4},
        // Zero is no mirror: the chain keeps 8 only for an odd count of negative axes.
        {{1, 1, 1}, {0, 0, 0}, 12, 4},
        {{1, 1, 1}, {1, 0, 1}, 12, 4},
        {{2, 2, 2}, {1, 1, 1}, 1, 2},
        // A uniform father under a non-uniform child: 2 is dropped.
        {{2, 2, 2}, {1, 3, 1}, 4, 4},
        // Two mirrors along the same axis cancel; along different axes they make a rotation.
        {{-1, 1, 1}, {-1, 1, 1}, 12, 4},
        {{-1, 1, 1}, {1, -1, 1}, 12, 4},
        {{1, 1, -1}, {1, 1, 1}, 1, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "father (" << c.fatherScale.x << ", " << c.fatherScale.y << ", "
                                        << c.fatherScale.z << ") child (" << c.childScale.x << ", "
                                        << c.childScale.y << ", " << c.childScale.z << ")");
        Transform* father = NewBareTransform();
        Transform* child = NewBareTransform(father);
        father->SetLocalScale(c.fatherScale);
        child->SetLocalScale(c.childScale);
        EXPECT_EQ(child->GetLocalScaleKind(), c.childLocalKind);
        Matrix4x4f matrix;
        // The first call computes matrix and kind for the chain; the second below must find the
        // same kind in the cache, so the kind has to be stored together with the matrix.
        EXPECT_EQ(child->GetLocalToWorldMatrixAndKind(matrix), c.combinedKind);
        // The cached answer is the same.
        EXPECT_EQ(child->GetLocalToWorldMatrixAndKind(matrix), c.combinedKind);
    }
}

TEST_F(TransformTest, ZeroScaleAxesInvertToZero)
{
    Transform* transform = NewBareTransform();
    transform->SetLocalScale(Vector3f(1, 0, 1));
    // The y axis was flattened by the zero scale and cannot be recovered. The inverse uses 0 for
    // it, so 3 becomes 0 instead of an infinite or undefined value.
    EXPECT_EQ(transform->InverseTransformPoint(Vector3f(2, 3, 4)), Vector3f(2, 0, 4));

    // Keeping the world pose under a father with a zero world scale component
    // gives the zero scale (the singular matrix inverts to zeros).
    Transform* father = NewBareTransform();
    father->SetLocalScale(Vector3f(1, 0, 1));
    Transform* child = NewBareTransform();
    ASSERT_TRUE(child->SetParent(father, Transform::kWorldPoseStays));
    EXPECT_EQ(child->GetLocalScale(), Vector3f(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Parenting

TEST_F(TransformTest, SetParentToItselfOrADescendantIsRefusedAndChangesNothing)
{
    LogCapture log;
    Transform* root = NewObject("Root");
    Transform* child = NewObject("Child", true, root);
    Transform* grandchild = NewObject("Grandchild", true, child);
    child->SetLocalPosition(Vector3f(1, 2, 3));
    // Setting the position sent messages of its own; they are dropped so that the check for no
    // messages covers the refused calls alone.
    gChanges.clear();

    // The three calls cover a direct child, the transform itself and a descendant two levels down.
    // Accepting one of them would close a loop, and walks up to the root would not end.
    EXPECT_FALSE(child->SetParent(grandchild));
    EXPECT_FALSE(child->SetParent(child, Transform::kLocalValuesStay));
    EXPECT_FALSE(root->SetParent(grandchild));

    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(grandchild->GetParent(), child);
    ASSERT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(root->GetChild(0), child);
    ASSERT_EQ(child->GetChildrenCount(), 1);
    EXPECT_EQ(child->GetChild(0), grandchild);
    EXPECT_EQ(grandchild->GetChildrenCount(), 0);
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(gChanges.empty());
    // A refusal is reported through the return value alone; nothing is logged.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TransformTest, SetParentMovesTheEntryToTheEndOfTheNewFathersChildren)
{
    Transform* a = NewBareTransform();
    Transform* b = NewBareTransform();
    Transform* first = NewBareTransform(a);
    Transform* second = NewBareTransform(a);
    Transform* existing = NewBareTransform(b);

    // The father's list is ordered, so both sides matter: a keeps second, which moves up to index
    // 0, and b lists first after existing.
    ASSERT_TRUE(first->SetParent(b));
    ASSERT_EQ(a->GetChildrenCount(), 1);
    EXPECT_EQ(a->GetChild(0), second);
    ASSERT_EQ(b->GetChildrenCount(), 2);
    EXPECT_EQ(b->GetChild(0), existing);
    EXPECT_EQ(b->GetChild(1), first);

    ASSERT_TRUE(first->SetParent(nullptr));
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(b->GetChildrenCount(), 1);
}

// The unloading of unused assets deletes transforms one by one in no order:
// each first leaves its father's list, and its children then name it by
// instance ID, so that none of them points at freed memory.
TEST_F(TransformTest, AnUnlinkedTransformLeavesItsFathersListAndItsChildrenNameItByID)
{
    Transform* father = NewBareTransform();
    Transform* first = NewBareTransform(father);
    Transform* middle = NewBareTransform(father);
    Transform* last = NewBareTransform(father);
    Transform* grandchild = NewBareTransform(middle);

    // After this call the list of father closes up: last moves from index 2 to 1, while middle
    // itself is left with an empty father reference.
    middle->UnlinkBeforeUnload();
    ASSERT_EQ(father->GetChildrenCount(), 2);
    EXPECT_EQ(father->GetChild(0), first);
    EXPECT_EQ(father->GetChild(1), last);
    EXPECT_EQ(middle->GetFatherInternal().GetWord(), 0u);
    // The lowest bit of the word tells how the father is held: 1 means an instance ID, 0 a pointer
    // or nothing.
    EXPECT_EQ(grandchild->GetFatherInternal().GetWord() & 1u, 1u) << "held by instance ID, not by pointer";
    EXPECT_EQ(grandchild->PeekParentInstanceID(), middle->GetInstanceID());

    // A child that names its father by instance ID (as read) while the
    // father lists it by pointer leaves the list too.
    const_cast<Transform::TransformPtr&>(last->GetFatherInternal()).SetInstanceID(father->GetInstanceID());
    // The search in the father's list has to recognise the same father in both forms; comparing
    // the raw words would leave last in the list.
    last->UnlinkBeforeUnload();
    ASSERT_EQ(father->GetChildrenCount(), 1);
    EXPECT_EQ(father->GetChild(0), first);
}

// Compares the messages of the two ways of parenting. With local values kept there is a single
// message, 43, which is the 11 of a scale change plus 32. With the world pose kept, the rotation,
// position and scale are set one after the other and report 2, 1 and 11 before the final 32.
// Descendants get the same series with bit 1 added: 2 becomes 3 and 32 becomes 33.
TEST_F(TransformTest, ChangeMasksReceivedWhenParenting)
{
    struct Case
    {
        int options;
        std::vector<int> moved;
        std::vector<int> descendant;
    };
    const Case cases[] = {
        {Transform::kLocalValuesStay, {43}, {43}},
        {Transform::kWorldPoseStays, {2, 1, 11, 32}, {3, 1, 11, 33}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        Transform* oldFather = NewObject("OldFather");
        Transform* newFather = NewObject("NewFather");
        Transform* moved = NewObject("Moved", true, oldFather);
        Transform* descendant = NewObject("Descendant", true, moved);
        // Has no listener, but stands between two objects that do, so the walk must not stop at
        // it.
        Transform* silent = NewObject("Silent", false, descendant);
        Transform* deeper = NewObject("Deeper", true, silent);
        // The two fathers now stand in different places, so keeping the local values and keeping
        // the world pose really are different outcomes.
        newFather->SetLocalPosition(Vector3f(5, 0, 0));
        gChanges.clear();

        ASSERT_TRUE(moved->SetParent(newFather, c.options));

        EXPECT_EQ(MasksOf(moved), c.moved);
        EXPECT_EQ(MasksOf(descendant), c.descendant);
        // Receivers below an object that does not listen are still told.
        EXPECT_EQ(MasksOf(deeper), c.descendant);
        // The fathers' own poses do not change, so neither the one left nor the one joined is
        // told.
        EXPECT_TRUE(MasksOf(oldFather).empty());
        EXPECT_TRUE(MasksOf(newFather).empty());
        for (const ChangeRecord& record : gChanges)
            EXPECT_EQ(record.type, MessageData::kIntType);
    }
}

// Turning or scaling an object can also move what hangs below it, so descendants get bit 1 on top:
// a rotation is 2 for the object and 3 below it. The mask does not depend on real movement, since
// the descendants here sit at the origin and still get it. A scale change already contains the
// bit, so 11 stays 11.
TEST_F(TransformTest, LocalChangesNotifyTheSubtreeWithBit1Added)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(Transform&);
        int own;
        int descendants;
    };
    const Case cases[] = {
        {"position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 0, 0)); }, 1, 1},
        {"rotation", [](Transform& t) { t.SetLocalRotation(Rotation(Vector3f::yAxis, 1.0f)); }, 2, 3},
        {"scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11, 11},
        {"world pose", [](Transform& t) { t.SetWorldPose(Vector3f(1, 2, 3), Quaternionf::identity); }, 3, 3},
        {"rotate around", [](Transform& t) { t.RotateAround(Vector3f::zAxis, 0.5f); }, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* father = NewObject("Father");
        Transform* child = NewObject("Child", true, father);
        Transform* grandchild = NewObject("Grandchild", true, child);
        Transform* other = NewObject("Other");

        c.change(*father);

        // The whole list is compared, so one change has to give exactly one message. A world pose
        // sets two values and still reports once, with 1 and 2 joined to 3.
        EXPECT_EQ(MasksOf(father), std::vector<int>{c.own});
        EXPECT_EQ(MasksOf(child), std::vector<int>{c.descendants});
        EXPECT_EQ(MasksOf(grandchild), std::vector<int>{c.descendants});
        EXPECT_TRUE(MasksOf(other).empty());
    }
}

TEST_F(TransformTest, ChangesWithoutNotificationTellNobodyAndKeepTheCachedMatrix)
{
    Transform* father = NewObject("Father");
    Transform* child = NewObject("Child", true, father);
    // This first read fills the cache. Without it there would be no old matrix for the next steps
    // to show.
    EXPECT_EQ(child->GetLocalToWorldMatrix().GetTranslation(), Vector3f(0, 0, 0));

    child->SetPositionWithoutNotification(Vector3f(4, 5, 6));
    EXPECT_TRUE(gChanges.empty());
    // GetPosition works from the local values and is up to date at once, while the matrix still
    // comes from the cache. Callers of the variants without notification have to expect the two to
    // disagree.
    EXPECT_EQ(child->GetPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(child->GetLocalToWorldMatrix().GetTranslation(), Vector3f(0, 0, 0));
    // The rotation is already the identity, but setting it still counts as a change, so the cache
    // is dropped and the next read picks up the position (4, 5, 6).
    child->SetLocalRotation(Quaternionf::identity);
    EXPECT_EQ(child->GetLocalToWorldMatrix().GetTranslation(), Vector3f(4, 5, 6));

    gChanges.clear();
    child->SetWorldPoseWithoutNotification(Vector3f(7, 8, 9), Quaternionf::identity);
    EXPECT_TRUE(gChanges.empty());
    EXPECT_EQ(child->GetPosition(), Vector3f(7, 8, 9));
    // The matrix was cached again by the read above, so it shows the pose from before this second
    // silent change.
    EXPECT_EQ(child->GetLocalToWorldMatrix().GetTranslation(), Vector3f(4, 5, 6));
}

TEST_F(TransformTest, MovingAnAncestorRefreshesTheCachedMatricesBelowIt)
{
    Transform* root = NewBareTransform();
    Transform* middle = NewBareTransform(root);
    Transform* leaf = NewBareTransform(middle);
    leaf->SetLocalPosition(Vector3f(0, 1, 0));
    // Reading the leaf's matrix before each move matters: it fills the cache that the next change
    // further up has to invalidate.
    ExpectNear(leaf->GetLocalToWorldMatrix().GetTranslation(), Vector3f(0, 1, 0));

    root->SetLocalPosition(Vector3f(10, 0, 0));
    ExpectNear(leaf->GetLocalToWorldMatrix().GetTranslation(), Vector3f(10, 1, 0));
    middle->SetLocalRotation(Rotation(Vector3f::zAxis, kPI / 2));
    // The quarter turn about z takes the leaf's offset (0, 1, 0) to (-1, 0, 0); with the root at x
    // = 10 that gives 9.
    ExpectNear(leaf->GetLocalToWorldMatrix().GetTranslation(), Vector3f(9, 0, 0));
    root->SetLocalScale(Vector3f(2, 2, 2));
    // The root's scale doubles the offset below it but not the root's own position: 10 + 2 * -1 =
    // 8.
    ExpectNear(leaf->GetLocalToWorldMatrix().GetTranslation(), Vector3f(8, 0, 0));
}

// ---------------------------------------------------------------------------
// World values

TEST_F(TransformTest, WorldPoseRoundTripsThroughAScaledRotatedChain)
{
    Transform* root = NewBareTransform();
    Transform* middle = NewBareTransform(root);
    Transform* leaf = NewBareTransform(middle);
    root->SetLocalTRS(Vector3f(1, -2, 3), Rotation(Vector3f(1, 1, 0), 0.7f), Vector3f(2, 2, 2));
    middle->SetLocalTRS(Vector3f(0.5f, 4, -1), Rotation(Vector3f(0, 1, 1), -1.3f), Vector3f(1.5f, 0.5f, 3));
    leaf->SetLocalTRS(Vector3f(2, 0, 1), Rotation(Vector3f(1, 0, 1), 2.1f), Vector3f(1, 1, 1));

    const Vector3f position(-3, 7, 2.5f);
    const Quaternionf rotation = Rotation(Vector3f(0.3f, -1, 0.2f), 1.1f);
    // Position and rotation are set by separate calls and checked after both, so setting the
    // rotation must not move the leaf.
    leaf->SetPosition(position);
    leaf->SetRotation(rotation);
    ExpectNear(leaf->GetPosition(), position);
    ExpectSameRotation(leaf->GetRotation(), rotation);

    Vector3f posePosition;
    Quaternionf poseRotation;
    leaf->SetWorldPose(Vector3f(1, 1, 1), Rotation(Vector3f::yAxis, 0.4f));
    leaf->GetWorldPose(posePosition, poseRotation);
    ExpectNear(posePosition, Vector3f(1, 1, 1));
    ExpectSameRotation(poseRotation, Rotation(Vector3f::yAxis, 0.4f));

    // Points, directions and the cached matrix agree with each other.
    const Vector3f point(0.25f, -1.5f, 2);
    ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(point)), point);
    // The matrix and the step-by-step path round differently over three levels, so these
    // comparisons allow ten times the usual tolerance.
    ExpectNear(leaf->GetLocalToWorldMatrix().MultiplyPoint3(point), leaf->TransformPoint(point), 1e-4f);
    ExpectNear(leaf->GetWorldToLocalMatrix().MultiplyPoint3(leaf->TransformPoint(point)), point, 1e-4f);
    const Vector3f direction(0, 0, 1);
    ExpectNear(leaf->InverseTransformDirection(leaf->TransformDirection(direction)), direction);
}

TEST_F(TransformTest, SetParentKeepingTheWorldPoseKeepsPositionRotationAndScale)
{
    Transform* father = NewBareTransform();
    // The father's scale is uniform, so the moved transform's world scale can be expressed exactly
    // by a new local scale.
    father->SetLocalTRS(Vector3f(3, 1, -2), Rotation(Vector3f(0, 1, 0), 0.9f), Vector3f(2, 2, 2));
    Transform* transform = NewBareTransform();
    transform->SetLocalTRS(Vector3f(-1, 5, 4), Rotation(Vector3f(1, 0, 0), -0.6f), Vector3f(3, 3, 3));
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();

    ASSERT_TRUE(transform->SetParent(father, Transform::kWorldPoseStays));
    ExpectNear(transform->GetPosition(), position);
    ExpectSameRotation(transform->GetRotation(), rotation);
    // The world scale 3 is divided by the father's 2, giving 1.5 locally; the lossy scale
    // multiplies back to 3.
    ExpectNear(transform->GetLocalScale(), Vector3f(1.5f, 1.5f, 1.5f));
    ExpectNear(transform->GetLossyScale(), Vector3f(3, 3, 3));

    // Leaving the father with the local values kept does not restore the old size: the local scale
    // remains 1.5, which is now the world scale as well.
    ASSERT_TRUE(transform->SetParent(nullptr, Transform::kLocalValuesStay));
    ExpectNear(transform->GetLocalScale(), Vector3f(1.5f, 1.5f, 1.5f));
}

TEST_F(TransformTest, EulerAnglesAreDegreesAndRotateAroundIgnoresShortAxes)
{
    Transform* transform = NewBareTransform();
    // The angle is given in degrees: 90 about y turns the z axis onto x. The rotation functions
    // below take radians instead.
    transform->SetLocalEulerAngles(Vector3f(0, 90, 0));
    ExpectNear(transform->TransformDirection(Vector3f::zAxis), Vector3f(1, 0, 0));
    ExpectNear(transform->GetLocalEulerAngles(), Vector3f(0, 90, 0), 1e-3f);

    const Quaternionf before = transform->GetLocalRotation();
    // Axes this short give no reliable direction, so the calls must leave the rotation exactly as
    // it was instead of turning about a badly normalised axis.
    transform->RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    transform->RotateAround(Vector3f(0, 0.002f, 0), 1.0f);
    EXPECT_EQ(transform->GetLocalRotation(), before);
}

// ---------------------------------------------------------------------------
// Paths

TEST_F(TransformTest, FindByPathCases)
{
    Transform* root = NewObject("Root", false);
    Transform* arm = NewObject("Arm", false, root);
    Transform* hand = NewObject("Hand", false, arm);
    Transform* leg = NewObject("Leg", false, root);
    // A second "Arm": its children are never searched once the first matched.
    Transform* secondArm = NewObject("Arm", false, root);
    NewObject("Finger", false, secondArm);
    Transform* other = NewObject("Other", false);
    // "Ba" followed by its child "ll" is not the object "Ball".
    Transform* prefix = NewObject("Ba", false);
    NewObject("ll", false, prefix);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // The ".." steps go to the father: from hand, "../../Leg" passes arm, reaches root and finds
    // its child Leg. At a root there is no father, so "../Other" fails although Other is a root as
    // well.
    const Case cases[] = {
        {root, "Arm", arm},
        {root, "Arm/Hand", hand},
        {root, "Arm/Finger", nullptr},
        {root, "Missing", nullptr},
        {root, "Arm/Missing", nullptr},
        {root, "Ar", nullptr},
        {hand, "..", arm},
        {arm, "../Leg", leg},
        {hand, "../../Leg", leg},
        {root, "..", nullptr},
        {root, "../Other", nullptr},
        {other, "/Root/Arm/Hand", hand},
        {other, "/Root", root},
        {other, "/Arm", nullptr},
        {other, "/", nullptr},
        {other, "/Root/", root},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.from->FindByPath(c.path), c.expected);
    }

    EXPECT_EQ(FindGameObjectByPath("Root/Arm/Hand"), hand);
    // Without a leading slash the global search may begin at an object below a root, so the path
    // need not be complete.
    EXPECT_EQ(FindGameObjectByPath("Arm/Hand"), hand);
    EXPECT_EQ(FindGameObjectByPath("Root"), root);
    EXPECT_EQ(FindGameObjectByPath("Rooted"), nullptr);
    // The path has to match at the name boundaries: "Ba/ll" finds the child, while "Ball" must not
    // match the two names run together.
    EXPECT_EQ(FindGameObjectByPath("Ba/ll"), prefix->GetChild(0));
    EXPECT_EQ(FindGameObjectByPath("Ball"), nullptr);
    // The global search skips inactive objects, so the path that worked above now gives nothing.
    hand->GetGameObject().MakeInactive(kScriptDeactivate);
    EXPECT_EQ(FindGameObjectByPath("Root/Arm/Hand"), nullptr);
    // Relative search does not care about activity.
    EXPECT_EQ(root->FindByPath("Arm/Hand"), hand);
}

TEST_F(TransformTest, FindByPathGivesUpWhenNestedTooDeep)
{
    // The chain holds 2002 transforms, one root and 2001 below it, so even the longer path still
    // has a transform to arrive at and its failure comes from the depth limit alone.
    std::vector<Transform*> chain{NewBareTransform()};
    for (int i = 0; i < 2001; ++i)
        chain.push_back(NewBareTransform(chain.back()));

    std::string upwards = "..";
    // Starts at 1 because the string already holds the first step; the result has 2000 steps.
    for (int i = 1; i < 2000; ++i)
        upwards += "/..";
    // Two thousand steps up from index 2001 end at index 1, just below the root.
    EXPECT_EQ(chain.back()->FindByPath(upwards.c_str()), chain[chain.size() - 1 - 2000]);
    upwards += "/..";
    // Step 2001 would reach the root at index 0, but it exceeds the limit, so the search returns
    // null.
    EXPECT_EQ(chain.back()->FindByPath(upwards.c_str()), nullptr);
}

// ---------------------------------------------------------------------------
// Loaded data

namespace
{
// The stored form with transfer options 0: references as (instance ID, 0).
class TransformBytes
{
public:
    TransformBytes& Int(int32_t value) { return Raw(&value, 4); }
    TransformBytes& Float(float value) { return Raw(&value, 4); }
    // Eight bytes: the instance ID, then a zero as the second number.
    TransformBytes& Reference(int instanceID) { return Int(instanceID).Int(0); }
    // Takes rotation, position, scale, the stored order, which differs from the position,
    // rotation, scale of SetLocalTRS.
    TransformBytes& Pose(const Quaternionf& r, const Vector3f& p, const Vector3f& s)
    {
        return Float(r.x).Float(r.y).Float(r.z).Float(r.w).Float(p.x).Float(p.y).Float(p.z).Float(s.x).Float(s.y).Float(
            s.z);
    }
    // The bytes of the Component fields of a transform without a game object,
    // taken from a real write so that the tests of loaded hierarchies do not
    // depend on their layout (StoredBytesFollowTheFieldTable checks it).
    TransformBytes& DetachedComponent()
    {
        // What a childless transform writes after its Component fields: ten floats of pose, 40
        // bytes, the child count, 4, and the father reference, 8, together 52. A change to the
        // transform's own stored fields has to be followed here, or the cut below falls in the
        // wrong place.
        const size_t ownBytesWithoutChildren = 10 * 4 + 4 + 8;
        Transform* detached = Object::Produce<Transform>();
        detached->Reset();
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(*detached, bytes, 0);
        DeleteObject(detached);
        // Keeps the front of the written bytes and drops the 52 at the end, which the caller then
        // supplies through Pose, Children and Reference.
        return Raw(bytes.data(), bytes.size() - ownBytesWithoutChildren);
    }
    // The count comes first, then one reference for each child. An empty list is just the count 0.
    TransformBytes& Children(const std::vector<int>& ids)
    {
        Int(int32_t(ids.size()));
        for (int id : ids)
            Reference(id);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    TransformBytes& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Copies the value as it lies in memory, so the numbers have the byte order of the machine
        // running the test.
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

const Quaternionf kIdentity(0, 0, 0, 1);
const Vector3f kZero(0, 0, 0);
const Vector3f kOne(1, 1, 1);
}  // namespace

// Fixes the stored layout byte for byte and the type tree that describes it. The expected bytes
// are written out by hand here, including the game object reference, because the other tests take
// that part from a real write and would not notice if it changed.
TEST_F(TransformTest, StoredBytesFollowTheFieldTable)
{
    Transform* father = NewObject("Father", false);
    Transform* transform = NewObject("Transform", false, father);
    Transform* child = NewObject("Child", false, transform);
    transform->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6));

    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*transform, bytes, 0);
    TransformBytes golden;
    // The total is 68 bytes: 8 for the game object, 40 for the pose, 4 for the count, 8 for the
    // one child and 8 for the father.
    golden.Reference(transform->GetGameObjectInstanceID())  // Component: m_GameObject
        .Float(0).Float(0).Float(0).Float(1)                 // m_LocalRotation
        .Float(1).Float(2).Float(3)                          // m_LocalPosition
        .Float(4).Float(5).Float(6)                          // m_LocalScale
        .Int(1).Reference(child->GetInstanceID())            // m_Children
        .Reference(father->GetInstanceID());                 // m_Father
    EXPECT_EQ(bytes, golden.Get());

    TypeTreeNode root;
    GenerateTypeTree(*transform, root);
    EXPECT_EQ(root.m_Type, "Transform");
    struct Field
    {
        const char* path;
        const char* type;
        int flags;
    };
    const Field fields[] = {
        {"m_LocalRotation", "Quaternionf", 0x800},
        {"m_LocalPosition", "Vector3f", 0x800},
        {"m_LocalPosition.x", "float", 0x800},
        {"m_LocalScale.z", "float", 0x800},
        {"m_Children", "vector", 0x10061},
        {"m_Children.Array.data", "PPtr<Transform>", 0x10061},
        {"m_Father", "PPtr<Transform>", 0x10081},
        {"m_Father.m_FileID", "SInt32", 0x10081},
    };
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.path);
        const TypeTreeNode* node = FindTypeTreeChild(root, field.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, field.type);
        // Only the listed bits are required; a node may carry further flags without failing.
        EXPECT_EQ(node->m_MetaFlag & field.flags, field.flags);
    }
    const TypeTreeNode* x = FindTypeTreeChild(root, "m_LocalPosition.x");
    const TypeTreeNode* rotation = FindTypeTreeChild(root, "m_LocalRotation");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(rotation, nullptr);
    // Shows that the position directly follows the rotation in the object, with no gap between
    // them.
    EXPECT_EQ(x->m_ByteOffset - rotation->m_ByteOffset, int(sizeof(Quaternionf)));
}

TEST_F(TransformTest, ReadingReclassifiesTheScale)
{
    Transform* transform = NewBareTransform();
    TransformBytes bytes;
    bytes.DetachedComponent().Pose(kIdentity, Vector3f(1, 2, 3), Vector3f(2, 2, 2)).Children({}).Reference(0);
    ASSERT_TRUE(ReadObjectFromMemory(*transform, bytes.Get(), 0));
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(1, 2, 3));
    // The scale kind is not part of the stored bytes. It was 1 for the fresh transform, so reading
    // (2, 2, 2) has to work it out again, or the matrices would be built as if there were no
    // scale.
    EXPECT_EQ(transform->GetLocalScaleKind(), kUniformScaleTransform);
}

TEST_F(TransformTest, RemappingClearsAFatherOutsideTheTableAndMapsChildren)
{
    Transform* father = NewBareTransform();
    Transform* transform = NewBareTransform(father);
    Transform* child = NewBareTransform(transform);
    // Holds just the child, so the father is the reference that has no replacement.
    const RemapFunctorVectorMap::Table table{{child->GetInstanceID(), 1234}};

    RemapInstanceIDs(*transform, table, 0);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*transform, bytes, 0);
    TransformBytes expected;
    // The child's ID becomes 1234 although no such object is loaded, so remapping and writing must
    // work on the ID without resolving it. The father becomes 0, as for a root.
    expected.DetachedComponent().Pose(kIdentity, kZero, kOne).Children({1234}).Reference(0);
    EXPECT_EQ(bytes, expected.Get());
}

// Loads a transform whose values and links are broken in several ways at once and checks that one
// call mends them. For the links the father named by the child decides: a father that lacks the
// entry gets it, and a listed child that names another father is dropped.
TEST_F(TransformTest, CheckConsistencyRepairsLoadedHierarchies)
{
    LogCapture log;
    Transform* father = NewBareTransform();
    Transform* transform = NewBareTransform();
    Transform* straying = NewBareTransform();
    Transform* child = NewBareTransform();
    const float nan = std::nanf("");
    const float infinity = kInfinity;

    // The child names transform as its father; straying names another one.
    TransformBytes childBytes;
    // Child and straying are read first, so their father references are in place when transform
    // checks its list against them.
    childBytes.DetachedComponent().Pose(kIdentity, kZero, kOne).Children({}).Reference(transform->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*child, childBytes.Get(), 0));
    TransformBytes strayingBytes;
    strayingBytes.DetachedComponent().Pose(kIdentity, kZero, kOne).Children({}).Reference(father->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*straying, strayingBytes.Get(), 0));

    // Transform: non-finite values, a zero rotation, a father that does not
    // list it, and children that are missing, strayed or listed twice.
    TransformBytes bytes;
    // Of the four listed children one remains: the first ID belongs to no object, straying names
    // father instead, and the second mention of child is a repetition.
    bytes.DetachedComponent()
        .Pose(Quaternionf(0, nan, 0, infinity), Vector3f(nan, 2, -infinity), Vector3f(1, nan, 1))
        .Children({-987654, straying->GetInstanceID(), child->GetInstanceID(), child->GetInstanceID()})
        .Reference(father->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*transform, bytes.Get(), 0));
    transform->CheckConsistency();

    // Replacing the non-finite parts by 0 leaves a quaternion of four zeros, which is no rotation,
    // so it becomes the identity.
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    // Components are repaired one by one: the finite 2 stays and the others become 0. The scale
    // below is treated the same way, with 0 and not 1 for its bad axis.
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(1, 0, 1));
    // Transform was added to the list of father. Straying names the same father but is not there,
    // because its own check has not run.
    ASSERT_EQ(father->GetChildrenCount(), 1);
    EXPECT_EQ(father->GetChild(0), transform);
    ASSERT_EQ(transform->GetChildrenCount(), 1);
    EXPECT_EQ(transform->GetChild(0), child);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is listed twice"), 1u);
}

// Loads a and b as father and child of each other, with a third transform hanging below b. The
// repair has to cut the loop in one place and keep the rest of the hierarchy.
TEST_F(TransformTest, CheckConsistencyBreaksALoadedLoopOfFathers)
{
    LogCapture log;
    Transform* a = NewBareTransform();
    Transform* b = NewBareTransform();
    Transform* below = NewBareTransform();
    TransformBytes aBytes, bBytes, belowBytes;
    aBytes.DetachedComponent().Pose(kIdentity, kZero, kOne).Children({b->GetInstanceID()}).Reference(b->GetInstanceID());
    bBytes.DetachedComponent()
        .Pose(kIdentity, kZero, kOne)
        .Children({a->GetInstanceID(), below->GetInstanceID()})
        .Reference(a->GetInstanceID());
    belowBytes.DetachedComponent().Pose(kIdentity, kZero, kOne).Children({}).Reference(b->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*a, aBytes.Get(), 0));
    ASSERT_TRUE(ReadObjectFromMemory(*b, bBytes.Get(), 0));
    ASSERT_TRUE(ReadObjectFromMemory(*below, belowBytes.Get(), 0));

    // Checked in an order where the object below the loop comes first.
    below->CheckConsistency();
    a->CheckConsistency();
    b->CheckConsistency();

    // Reported once: after a has lost its father, the check of b finds an ordinary chain.
    EXPECT_EQ(log.Count("CheckConsistency: Transform is its own ancestor"), 1u);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(&below->GetRoot(), a);
    // Below hangs under b and b under a, so the walk up takes two steps.
    EXPECT_EQ(below->GetHierarchyDepth(), 2);
    ASSERT_EQ(a->GetChildrenCount(), 1);
    // The entry for a is gone from the list of b, because a no longer names b as its father;
    // otherwise walks down would still run in a circle.
    ASSERT_EQ(b->GetChildrenCount(), 1);
    EXPECT_EQ(b->GetChild(0), below);
    // Walks over the repaired hierarchy end.
    a->SetLocalPosition(Vector3f(1, 0, 0));
    ExpectNear(below->GetLocalToWorldMatrix().GetTranslation(), Vector3f(1, 0, 0));
}
