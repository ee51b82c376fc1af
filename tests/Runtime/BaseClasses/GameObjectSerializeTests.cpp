/*
 * Compares the bytes written for a game object and its Rigidbody with streams put together by
 * hand, then reads a game object stream into a second object. The expected bytes fix the order,
 * width and padding of the fields, so a change to any of these breaks the comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "SceneTestSupport.h"
#include "Support/ObjectStreams.h"

namespace
{
void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    // Lowest byte first, so 9 becomes 9, 0, 0, 0. The cast to unsigned keeps the shift well
    // defined for negative values such as an instance ID below zero.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}
} // namespace

TEST(GameObjectSerializeTest, GameObjectAndComponentStreamsFollowTheirFieldOrder)
{
    EnsureSceneEngine();
    GameObject* gameObject = NewActiveGameObject("Cube");
    gameObject->SetLayer(9);
    gameObject->SetTag(5);
    Component* body = ProduceAndAttachComponent(*gameObject, Rigidbody::kClassID, nullptr, nullptr);
    ASSERT_NE(body, nullptr);

    std::vector<uint8_t> expected;
    // The component list comes first: its length, then for the one entry the class ID and a
    // reference made of the instance ID and a zero. The layer and the length of the name follow.
    AppendInt32(expected, 1);
    AppendInt32(expected, Rigidbody::kClassID);
    AppendInt32(expected, body->GetInstanceID());
    AppendInt32(expected, 0);
    AppendInt32(expected, 9);
    AppendInt32(expected, 4);
    // Four characters fill the name's block exactly, so the tag follows at once, in two bytes with
    // the low one first.
    expected.insert(expected.end(), {'C', 'u', 'b', 'e', 5, 0, 1});
    EXPECT_EQ(WriteObject(*gameObject), expected);

    std::vector<uint8_t> componentExpected;
    AppendInt32(componentExpected, gameObject->GetInstanceID());
    AppendInt32(componentExpected, 0);
    // The rigidbody's own fields follow: mass, drag, angular drag, gravity,
    // kinematic, interpolation, padding, constraints, collision detection.
    const uint8_t bodyFields[] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0xCD, 0xCC, 0x4C, 0x3D, 1, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0};
    componentExpected.insert(componentExpected.end(), std::begin(bodyFields), std::end(bodyFields));
    EXPECT_EQ(WriteObject(*body), componentExpected);

    // A name that is not a multiple of four is padded before the tag.
    GameObject* copy = Object::Produce<GameObject>();
    gameObject->SetName("Cubes");
    std::vector<uint8_t> padded = WriteObject(*gameObject);
    // Five characters are padded to 8 bytes where "Cube" took 4, so the stream grows from 31 to 35
    // bytes.
    EXPECT_EQ(padded.size(), expected.size() + 4);
    ASSERT_TRUE(ReadObject(*copy, padded));
    EXPECT_STREQ(copy->GetName(), "Cubes");
    EXPECT_EQ(copy->GetLayer(), 9);
    EXPECT_EQ(copy->GetTag(), 5);
    ASSERT_EQ(copy->ComponentCount(), 1);
    EXPECT_EQ(copy->GetComponentClassIDAt(0), Rigidbody::kClassID);
    // The reference is resolved by instance ID, so the copy points at the original Rigidbody and
    // not at a new one.
    EXPECT_EQ(copy->GetComponentPtrAtIndex(0), body);

    // The copy only names the component; it must not take it over when deleted.
    copy->GetComponentContainerInternal().clear();
    DeleteObject(copy);
    DestroyObjectImmediate(gameObject);
}
