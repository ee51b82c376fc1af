// Network views in one process: this peer runs the server (or a client), the
// other peers are packets queued on a scripted kit peer, and what this peer
// sends is read back from the peer's record. Scripts come from
// tests/managed/Tests/NetworkViewScripts.cs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScriptSceneFixture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateSerialization.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The peers share the loopback address and differ just by port, so the port decides which player a
// packet belongs to.
SystemAddress Address(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

// A stream may end in the middle of a byte. The count of used bytes rounds up, so the last partial
// byte is included.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool LogHas(const LogCapture& log, const std::string& part)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(part) != std::string::npos)
            return true;
    return false;
}

// The parts of one call packet: 11, name length, name, bit count, bytes
// (after an optional time stamp).
struct CallPacket
{
    bool ok = false;
    uint64_t timestamp = 0;
    std::string name;
    std::vector<uint8_t> parameters;
    // The length of the parameters in bits, which need not fill the last byte: 51 bits arrive in 7
    // bytes.
    uint32_t bits = 0;
};

CallPacket ParseCall(const std::vector<uint8_t>& data)
{
    CallPacket call;
    BitStream in(data.data(), data.size(), false);
    uint8_t id = 0;
    in.ReadUInt8(id);
    // A stamped packet starts with the stamp's ID and 8 bytes of time, so its real message ID is
    // the second ID byte, at index 9.
    if (id == kNetMsgTimestamp)
    {
        in.ReadUInt64(call.timestamp);
        in.ReadUInt8(id);
    }
    uint8_t length = 0;
    // A packet that is no call comes back with ok still false, so callers check ok before they
    // trust the name or the parameters.
    if (id != kNetMsgRPC || !in.ReadUInt8(length))
        return call;
    call.name.resize(length);
    in.ReadBytes(&call.name[0], length);
    in.ReadUInt32(call.bits);
    call.parameters.resize((call.bits + 7) / 8);
    call.ok = in.ReadBytes(call.parameters.data(), call.parameters.size());
    return call;
}

// Uses the registry's own writer, so the bytes have the form that a peer's call would have. A null
// timestamp leaves out the stamp, and the relay argument stays at its default.
std::vector<uint8_t> CallPacketBytes(const char* name, const BitStream& parameters, const uint64_t* timestamp)
{
    BitStream packet;
    NetRPCRegistry::WritePacket(packet, name, &parameters, timestamp, NetRPCRelay());
    return Bytes(packet);
}

// A state message of a transform, written as a reliable view's first state.
std::vector<uint8_t> TransformState(int identifier, const NetworkViewID& id, const Vector3f& position,
                                    const Quaternionf& rotation, const Vector3f& scale, size_t cutBytes = 0)
{
    BitStream stream;
    stream.WriteUInt8(kNetMsgTimestamp);
    stream.WriteUInt64(1000);
    stream.WriteUInt8(uint8_t(identifier));
    id.Write(stream);
    std::vector<uint8_t> snapshot;
    // A null base of length 0 makes the packer compare against zeros, as a first state does. The
    // last argument selects writing; a reader passes true.
    BitstreamPacker packer(stream, &snapshot, nullptr, 0, false);
    // Serialize works in both directions and takes its value by reference, so the const inputs are
    // copied first.
    Vector3f p = position;
    Quaternionf r = rotation;
    Vector3f s = scale;
    // Position, rotation and scale carry no labels in the stream, so they must be written in the
    // order in which the receiving view reads them.
    packer.Serialize(p, 1e-5f);
    packer.Serialize(r, 1e-4f);
    packer.Serialize(s, 1e-5f);
    std::vector<uint8_t> bytes = Bytes(stream);
    // Dropping bytes from the end imitates a message that was cut off. The count must not exceed
    // the message length, since the subtraction is unsigned.
    bytes.resize(bytes.size() - cutBytes);
    return bytes;
}

// Runs one real NetworkManager on a scripted peer. Packets from other peers are queued on m_Peer
// and handled by NetworkFrameUpdate, and what the manager sends collects in m_Peer->sent until a
// test clears it. Client addresses are fixed, while player numbers follow the order of joining.
class NetworkViewTest : public ScriptFramesFixture
{
protected:
    void SetUp() override
    {
        ScriptFramesFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before more is built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        NetworkView::InitializeClass();
        // The kit must be installed before the manager is made, because the manager gets its peer
        // from it. That peer is then picked up as m_Kit.last.
        InstallNetKit(&m_Kit);
        m_Manager = Object::Produce<NetworkManager>();
        Place(kNetworkManagerSlot, m_Manager);
        m_Peer = m_Kit.last;
        // States go out only when a test asks for them.
        m_Manager->SetSendRate(1e-6f);
    }
    void TearDown() override
    {
        // The base is torn down while the kit and the view class still exist, since objects of the
        // test may use both. The rest goes in the reverse order of SetUp.
        ScriptFramesFixture::TearDown();
        InstallNetKit(nullptr);
        NetworkView::CleanupClass();
    }

    void StartServer()
    {
        ASSERT_EQ(m_Manager->InitializeServer(8, 23466, false), 0);
        // Whatever starting the server sent is dropped, so later counts begin at zero. An ASSERT
        // in a helper like this one leaves the helper alone, not the calling test.
        m_Peer->sent.clear();
    }
    void Join(const SystemAddress& client)
    {
        // Queue just stores the packet. The update that follows handles it and gives the sender
        // the next free player number, so the first Join makes player 1 and the second player 2.
        m_Peer->Queue({131, 0, 0, 0, 1}, client);
        m_Manager->NetworkFrameUpdate();
    }
    // Server with clients A (player 1, batches 1 and 2) and B (player 2, batches 3 and 4).
    void StartServerWithTwoClients()
    {
        StartServer();
        Join(m_ClientA);
        Join(m_ClientB);
        m_Peer->sent.clear();
    }
    void Deliver(const std::vector<uint8_t>& data, const SystemAddress& from)
    {
        // One update follows each packet, so its effects, including anything relayed, can be
        // checked as soon as Deliver returns.
        m_Peer->Queue(data, from);
        m_Manager->NetworkFrameUpdate();
    }

    NetworkView* AddView(GameObject& go, const NetworkViewID& id)
    {
        std::string error;
        NetworkView* view =
            static_cast<NetworkView*>(AddComponentToGameObject(go, NetworkView::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, view) << error;
        if (view != nullptr)
        {
            // A new view observes the object's Transform unless the test sets something else
            // afterwards. The ID is set last, and the owner of the view follows from the batches
            // handed out by then.
            view->SetObserved(go.QueryComponent<Transform>());
            view->SetViewID(id);
        }
        return view;
    }
    NetworkView* NewView(const char* name, const NetworkViewID& id) { return AddView(*NewGameObject(name), id); }

    // Returns copies in the order of sending, so the result stays valid when m_Peer->sent is
    // cleared later.
    std::vector<ScriptedNetPeer::Sent> SentTo(const SystemAddress& target) const
    {
        std::vector<ScriptedNetPeer::Sent> packets;
        for (const ScriptedNetPeer::Sent& sent : m_Peer->sent)
            if (sent.target == target)
                packets.push_back(sent);
        return packets;
    }

    void* Managed(Object* object) { return GetOrCreateManagedObject(object); }

    // The installed kit is this member, so TearDown uninstalls it before the fixture is destroyed.
    ScriptedNetKit m_Kit;
    NetworkManager* m_Manager = nullptr;
    ScriptedNetPeer* m_Peer = nullptr;
    const SystemAddress m_ClientA = Address(5001);
    const SystemAddress m_ClientB = Address(5002);
};

// Reads a sent state message into another view (the remote copy).
void Apply(NetworkView& receiver, const std::vector<uint8_t>& data)
{
    // The header is skipped by reading it: ID, 8 bytes of time, then the message ID, which
    // ReceiveState needs to tell a first state from a later one. The view ID is read just to move
    // past it, so the state goes to the given receiver even though the message names the sender's
    // view.
    BitStream in(data.data(), data.size(), false);
    uint8_t id = 0;
    uint64_t time = 0;
    in.ReadUInt8(id);
    in.ReadUInt64(time);
    in.ReadUInt8(id);
    NetworkViewID viewID;
    ASSERT_TRUE(viewID.Read(in));
    NetworkMessageInfoData info;
    receiver.ReceiveState(in, info, id);
}
} // namespace

TEST_F(NetworkViewTest, TransformStatesSendDeltasReliablyAndEverythingUnreliably)
{
    StartServer();
    Join(m_ClientA);
    m_Peer->sent.clear();
    NetworkView* view = NewView("Sender", m_Manager->AllocateViewID());
    NetworkView* copy = NewView("Copy", NetworkViewID::Allocated(900));
    // The copy stays disabled, yet it can still take states, because Apply calls ReceiveState on
    // it directly.
    copy->SetEnabled(false);
    Transform* copyTransform = copy->GetGameObject().QueryComponent<Transform>();
    // The copy starts with a pose that differs from the sender's in each part, so a part that did
    // not travel would keep its old value and fail the checks below.
    copyTransform->SetLocalTRS(Vector3f(5, 5, 5), Quaternionf(0, 1, 0, 0), Vector3f(2, 2, 2));

    // The first message after a join: 128, reliable, against zeros, so the
    // rotation's w and the scale travel although nothing moved.
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    // Byte 9 is the message ID, after one byte for the stamp's ID and eight for the time.
    EXPECT_EQ(kNetMsgStateUpdateReliable, m_Peer->sent[0].data[9]);
    EXPECT_EQ(kNetReliableOrdered, m_Peer->sent[0].reliability);
    Apply(*copy, m_Peer->sent[0].data);
    EXPECT_EQ(Vector3f(0, 0, 0), copyTransform->GetLocalPosition());
    EXPECT_EQ(1.0f, copyTransform->GetLocalRotation().w);
    EXPECT_EQ(Vector3f(1, 1, 1), copyTransform->GetLocalScale());

    // Unchanged: no update.
    m_Peer->sent.clear();
    view->SendStateToAllButOwner();
    EXPECT_TRUE(m_Peer->sent.empty());

    // 0.000004 per message stays below the tolerance twice; the third goes.
    Transform* transform = view->GetGameObject().QueryComponent<Transform>();
    // The comparison is with the last value sent, not with the last value looked at. The third
    // message is 0.000012 away from the 0 that was sent and passes the tolerance of 0.00001. If
    // the base moved along with each unsent change, a slow drift would never reach the other
    // peers.
    std::vector<size_t> sentPerMessage;
    for (int i = 1; i <= 3; ++i)
    {
        m_Peer->sent.clear();
        transform->SetLocalTRS(Vector3f(0.000004f * float(i), 0, 0), Quaternionf(), Vector3f(1, 1, 1));
        view->SendStateToAllButOwner();
        sentPerMessage.push_back(m_Peer->sent.size());
    }
    EXPECT_EQ((std::vector<size_t>{0, 0, 1}), sentPerMessage);
    ASSERT_EQ(1u, m_Peer->sent.size());
    EXPECT_EQ(kNetMsgStateUpdate, m_Peer->sent[0].data[9]);
    Apply(*copy, m_Peer->sent[0].data);
    EXPECT_FLOAT_EQ(0.000012f, copyTransform->GetLocalPosition().x);

    // Unreliable: every value every time, sequenced.
    view->SetStateSynchronization(kNetworkSyncUnreliable);
    // Both views need the same mode: a reliable reader expects marks for unchanged values, while
    // an unreliable state carries each value.
    copy->SetStateSynchronization(kNetworkSyncUnreliable);
    m_Peer->sent.clear();
    view->SendStateToAllButOwner();
    view->SendStateToAllButOwner();
    ASSERT_EQ(2u, m_Peer->sent.size());
    for (const ScriptedNetPeer::Sent& sent : m_Peer->sent)
    {
        EXPECT_EQ(kNetMsgStateUpdate, sent.data[9]);
        EXPECT_EQ(kNetUnreliableSequenced, sent.reliability);
    }
    transform->SetLocalTRS(Vector3f(3, 4, 5), Quaternionf(), Vector3f(1, 1, 1));
    m_Peer->sent.clear();
    view->SendStateToAllButOwner();
    Apply(*copy, m_Peer->sent.at(0).data);
    EXPECT_EQ(Vector3f(3, 4, 5), copyTransform->GetLocalPosition());
}

TEST_F(NetworkViewTest, AnimationWeightsTravelOnlyBeyondTheirTolerance)
{
    std::vector<AnimationStateValues> states(1);
    states[0].enabled = true;
    states[0].weight = 0.5f;
    BitStream first;
    std::vector<uint8_t> base;
    // Writing the first state also fills base with the values that went out. The later packers
    // compare against that snapshot, as a view does with its last sent state.
    BitstreamPacker initial(first, &base, nullptr, 0, false);
    ASSERT_TRUE(SerializeAnimationStateValues(states, initial));

    struct Case
    {
        float weight;
        // The differences from 0.5 are 0.005 and 0.02, on either side of the tolerance.
        bool sent;
    } cases[] = {{0.505f, false}, {0.52f, true}};
    for (const Case& c : cases)
    {
        // Each case starts again from the original states, so the second one is not measured
        // against the first.
        std::vector<AnimationStateValues> moved = states;
        moved[0].weight = c.weight;
        BitStream stream;
        std::vector<uint8_t> snapshot;
        BitstreamPacker packer(stream, &snapshot, base.data(), base.size(), false);
        SerializeAnimationStateValues(moved, packer);
        EXPECT_EQ(c.sent, packer.HasChanged()) << c.weight;

        // Read back over the old values.
        std::vector<AnimationStateValues> received = states;
        std::vector<uint8_t> receivedSnapshot;
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
        // The reader gets the same base as the writer. A value marked as unchanged is not in the
        // stream and can be restored just from that base, so two different bases would give wrong
        // values.
        BitstreamPacker reader(in, &receivedSnapshot, base.data(), base.size(), true);
        ASSERT_TRUE(SerializeAnimationStateValues(received, reader));
        // For the small change the reader keeps 0.5, so the two sides differ by less than the
        // tolerance.
        EXPECT_EQ(c.sent ? c.weight : 0.5f, received[0].weight);
    }

    // A NaN from a peer is no value.
    BitStream hostile;
    hostile.WriteBit(true);
    hostile.WriteFloat(std::numeric_limits<float>::quiet_NaN());
    hostile.WriteFloat(0.0f);
    BitstreamPacker reader(hostile, nullptr, nullptr, 0, true);
    // Reading goes into a copy that holds known values, so the check after the failure shows that
    // the bad weight was not stored.
    std::vector<AnimationStateValues> kept = states;
    EXPECT_FALSE(SerializeAnimationStateValues(kept, reader));
    EXPECT_EQ(0.5f, kept[0].weight);
}

TEST_F(NetworkViewTest, AnAnimationSendsItsStatesAndTheCopyTakesThem)
{
    StartServer();
    Join(m_ClientA);
    m_Peer->sent.clear();
    std::vector<int> clips;
    // Builds the same animation on either object: the clips walk and run, in the same order.
    // Sender and copy must have matching state lists for the values to land on the right states.
    auto animate = [&](GameObject& go) -> Animation* {
        std::string error;
        Animation* animation =
            static_cast<Animation*>(AddComponentToGameObject(go, Animation::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, animation) << error;
        Animation::Animations list;
        for (const char* name : {"walk", "run"})
        {
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName(name);
            // The clips are made by the test itself, so their IDs are remembered and handed to the
            // fixture's object list at the end.
            clips.push_back(clip->GetInstanceID());
            list.push_back(PPtr<AnimationClip>(clip));
        }
        // Without automatic playing, the states change just where the test changes them, and walk
        // stays disabled on both sides.
        animation->SetPlayAutomatically(false);
        animation->SetClips(list);
        return animation;
    };
    GameObject* go = NewGameObject("Animated");
    Animation* animation = animate(*go);
    NetworkView* view = AddView(*go, m_Manager->AllocateViewID());
    view->SetObserved(animation);
    GameObject* copyObject = NewGameObject("AnimatedCopy");
    Animation* copyAnimation = animate(*copyObject);
    NetworkView* copy = AddView(*copyObject, NetworkViewID::Allocated(900));
    copy->SetObserved(copyAnimation);
    // As with the transform copy, the disabled view gets its states through Apply and not from the
    // manager.
    copy->SetEnabled(false);

    AnimationState* run = animation->GetState("run");
    ASSERT_NE(nullptr, run);
    run->SetEnabled(true);
    run->SetWeight(0.5f);
    run->SetTime(0.25);
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    Apply(*copy, m_Peer->sent[0].data);
    AnimationState* copyRun = copyAnimation->GetState("run");
    ASSERT_NE(nullptr, copyRun);
    EXPECT_TRUE(copyRun->GetEnabled());
    EXPECT_EQ(0.5f, copyRun->GetWeight());
    EXPECT_FLOAT_EQ(0.25f, float(copyRun->GetTime()));
    // The state the sender left alone must stay off, which shows that the values of run did not
    // land on its neighbour.
    EXPECT_FALSE(copyAnimation->GetState("walk")->GetEnabled());

    // A weight change of 0.005 stays home, 0.02 travels.
    m_Peer->sent.clear();
    run->SetWeight(0.505f);
    view->SendStateToAllButOwner();
    EXPECT_TRUE(m_Peer->sent.empty());
    run->SetWeight(0.52f);
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    Apply(*copy, m_Peer->sent[0].data);
    EXPECT_EQ(0.52f, copyRun->GetWeight());
    for (int id : clips)
        m_Objects.push_back(id);
}

TEST_F(NetworkViewTest, ScopeAndGroupsFilterWhatPlayersGet)
{
    StartServer();
    // Given its ID before batch 1 has an owner, the view counts as the server's.
    NetworkView* view = NewView("Scoped", NetworkViewID::Allocated(51));
    // Player 1 receives batches 1 and 2 here, and 51 lies in batch 1. A view given its ID after
    // this line would belong to player 1, and SendStateToAllButOwner would skip the one client
    // this test watches.
    Join(m_ClientA);
    m_Peer->sent.clear();
    Transform* transform = view->GetGameObject().QueryComponent<Transform>();
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());

    // Out of scope: nothing; back in scope: an update, not a second initial state.
    view->SetScope(0, false);
    m_Peer->sent.clear();
    // The view moves while the player is out of scope. The base for that player must stay as it
    // was, so that the move still counts as a change once the scope is back.
    transform->SetLocalTRS(Vector3f(1, 0, 0), Quaternionf(), Vector3f(1, 1, 1));
    view->SendStateToAllButOwner();
    EXPECT_TRUE(m_Peer->sent.empty());
    // The first argument is the player's slot, not its number: player 1 sits in slot 0.
    view->SetScope(0, true);
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    EXPECT_EQ(kNetMsgStateUpdate, m_Peer->sent[0].data[9]);

    // The player leaves; the next one in its slot gets the full state first.
    view->SetScope(0, false);
    // The out-of-scope mark and the initial-state mark both belong to the slot. They must be reset
    // when the player leaves, or client B would take over slot 0 and get nothing, or a delta
    // against values it never had.
    m_Peer->Queue({kNetMsgConnectionLost}, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    Join(m_ClientB);
    m_Peer->sent.clear();
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    EXPECT_EQ(m_ClientB, m_Peer->sent[0].target);
    EXPECT_EQ(kNetMsgStateUpdateReliable, m_Peer->sent[0].data[9]);
    m_Peer->sent.clear();

    LogCapture log;
    GameObject& go = view->GetGameObject();
    // Arguments for a managed call are passed as pointers: an object goes in directly, a value
    // type by the address of a variable. The second entry is filled in once that variable exists.
    void* setGroup[] = {Managed(&go), nullptr};
    int group = 32;
    setGroup[1] = &group;
    view->SetGroup(4);
    CallStatic("NetworkViewCalls", "SetGroup", setGroup, 2);
    EXPECT_TRUE(log.Contains("Groups must be between 0 and 31."));
    // 32 is one past the last group, so the managed setter logs and leaves the earlier value of 4
    // alone.
    EXPECT_EQ(4, view->GetGroup());

    int player = 3;
    mono_bool relevant = true;
    void* scope[] = {Managed(&go), &player, &relevant};
    MonoObject* result = CallStatic("NetworkViewCalls", "SetScope", scope, 3);
    // The managed method returns a boxed bool, which has to be unboxed before it can be compared.
    EXPECT_FALSE(*static_cast<mono_bool*>(mono_object_unbox(result)));
    EXPECT_TRUE(log.Contains("Player index 3 not found when setting scope in network view AllocatedID: 51"));

    // A sending group switched off globally sends nothing, silently.
    view->SetGroup(0);
    m_Manager->SetSendingGlobal(0, false);
    // The rate is raised so that NetworkFrameUpdate sends states by itself. The direct send used
    // above is not called in this part.
    m_Manager->SetSendRate(1000.0f);
    log.Clear();
    m_Peer->sent.clear();
    transform->SetLocalTRS(Vector3f(2, 0, 0), Quaternionf(), Vector3f(1, 1, 1));
    Frame();
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(m_Peer->sent.empty());
    EXPECT_TRUE(log.Entries().empty());
    m_Manager->SetSendingGlobal(0, true);
    Frame();
    m_Manager->NetworkFrameUpdate();
    // The move to x = 2 was held back, not lost. It still differs from the last state sent, so it
    // goes out once the group may send again.
    EXPECT_EQ(1u, m_Peer->sent.size());
}

TEST_F(NetworkViewTest, AServerAppliesStateOnlyFromTheViewsOwnerAndOnlyWhenItReads)
{
    StartServerWithTwoClients();
    // Allocated 60 lies in player 1's batch 1; allocated 5 is the server's.
    NetworkView* clients = NewView("ClientOwned", NetworkViewID::Allocated(60));
    NetworkView* servers = NewView("ServerOwned", NetworkViewID::Allocated(5));
    Transform* clientTransform = clients->GetGameObject().QueryComponent<Transform>();
    Transform* serverTransform = servers->GetGameObject().QueryComponent<Transform>();
    const Vector3f moved(7, 8, 9);
    const Quaternionf turn(0, 0, 0, 1);
    const Vector3f one(1, 1, 1);

    LogCapture log;
    // One attempt comes from a client on the server's view and one from client B on client A's
    // view. Neither sender owns its target, so neither transform may move.
    Deliver(TransformState(128, NetworkViewID::Allocated(5), moved, turn, one), m_ClientA);
    Deliver(TransformState(128, NetworkViewID::Allocated(60), moved, turn, one), m_ClientB);
    EXPECT_EQ(Vector3f(0, 0, 0), serverTransform->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), clientTransform->GetLocalPosition());
    EXPECT_TRUE(LogHas(log, "was ignored because that player does not own the view"));

    // Cut short, or carrying a NaN: nothing applied, the base unchanged.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three bytes are missing from the end, so the position at the front is readable and the scale
    // is not. The values must be read completely before any is applied, or the view would move
    // before the failure was known.
    Deliver(TransformState(128, NetworkViewID::Allocated(60), moved, turn, one, 3), m_ClientA);
    Deliver(TransformState(128, NetworkViewID::Allocated(60), Vector3f(nan, 0, 0), turn, one), m_ClientA);
    EXPECT_EQ(Vector3f(0, 0, 0), clientTransform->GetLocalPosition());
    // If a failed message set this flag or stored a snapshot, the next delta would be read against
    // values that were never applied.
    EXPECT_FALSE(clients->HasReceivedInitialState());
    EXPECT_TRUE(clients->GetLastReceivedState().empty());
    EXPECT_TRUE(LogHas(log, "State update for view ID AllocatedID: 60 could not be read"));

    // The full message from the owner still works, so the refused ones left no trace in the view.
    Deliver(TransformState(128, NetworkViewID::Allocated(60), moved, turn, one), m_ClientA);
    EXPECT_EQ(moved, clientTransform->GetLocalPosition());
    // Each packet taken from the peer must be given back, on the refusing paths as well as on the
    // applying one.
    EXPECT_EQ(m_Peer->received, m_Peer->released);
}

TEST_F(NetworkViewTest, AScriptStreamsItsOwnStateAndItsStreamDiesAfterTheCall)
{
    StartServer();
    Join(m_ClientA);
    m_Peer->sent.clear();
    MonoBehaviour* counter = NewScripted("SerializedCounter");
    NetworkView* view = AddView(counter->GetGameObject(), NetworkViewID::Allocated(20));
    // With the script observed instead of the Transform, the state is whatever the script's own
    // serialize method writes and reads.
    view->SetObserved(counter);
    MonoBehaviour* remote = NewScripted("SerializedCounter");
    NetworkView* copy = AddView(remote->GetGameObject(), NetworkViewID::Allocated(900));
    copy->SetObserved(remote);
    copy->SetEnabled(false);
    // Take returns what the scripts have recorded and empties the record. Calling it here drops
    // anything that start-up left behind.
    Take();

    MonoObject* instance = counter->GetInstance();
    MonoClass* klass = mono_object_get_class(instance);
    int count = 5;
    // A value field is set through the address of the value, while the string field below takes
    // the object itself.
    mono_field_set_value(instance, mono_class_get_field_from_name(klass, "count"), &count);
    mono_field_set_value(instance, mono_class_get_field_from_name(klass, "label"),
                         StdStringToManagedString("hello"));
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    Apply(*copy, m_Peer->sent[0].data);
    // The sender writes during SendStateToAllButOwner and the copy reads during Apply, in that
    // order, so a single record shows both directions.
    EXPECT_EQ("wrote 5 hello,read 5 hello", Take());

    // The managed stream is valid just while the serialize call runs. A script that keeps it, or
    // makes one itself, gets an exception instead of reaching memory that is gone. The first 22
    // characters are the exception's name; the rest of the text is left out of the comparison.
    EXPECT_EQ("NullReferenceException", RunCheck("NetworkViewCalls", "UseKeptStream", nullptr, 0).substr(0, 22));
    EXPECT_EQ("NullReferenceException", RunCheck("NetworkViewCalls", "UseNewStream", nullptr, 0).substr(0, 22));
}

TEST_F(NetworkViewTest, EveryArgumentKindArrivesExactly)
{
    StartServerWithTwoClients();
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    AddView(go, NetworkViewID::Allocated(9));
    Take();

    // The byte array is sent empty, long and short, as its length is written separately from its
    // contents.
    for (int bytes : {0, 1000, 3})
    {
        m_Peer->sent.clear();
        int mode = kRPCOthers;
        void* arguments[] = {Managed(&go), &mode, &bytes};
        CallStatic("NetworkViewCalls", "SendEcho", arguments, 3);
        ASSERT_EQ(2u, m_Peer->sent.size()) << "to both clients";
        EXPECT_EQ("", Take()) << "Others does not run here";
        // The call as client A would have sent it.
        Deliver(m_Peer->sent[0].data, m_ClientA);
        // Byte i has the value i * 7 + 1: three bytes are 01, 08, 0f, and the last of 1000 is 999
        // * 7 + 1 = 6994, which leaves 82 in one byte.
        std::string expectedBytes = bytes == 0 ? "[]" : bytes == 3 ? "[01080f]" : "1000 bytes, last 82";
        // The values are chosen where a conversion could lose something: the smallest int, a
        // negative zero and text beyond ASCII.
        EXPECT_EQ("Echo True -2147483648 -0 grüße ✓ 0 AllocatedID: 0 1.5/-2.25/3 0/0.5/0/1 " + expectedBytes +
                      " from 1 view True late True",
                  Take());
    }

    // All runs on the caller at once and goes to everyone else.
    m_Peer->sent.clear();
    int mode = kRPCAll;
    int bytes = 0;
    void* arguments[] = {Managed(&go), &mode, &bytes};
    CallStatic("NetworkViewCalls", "SendEcho", arguments, 3);
    EXPECT_EQ(2u, m_Peer->sent.size());
    EXPECT_NE(std::string::npos, Take().find("Echo True"));

    // A call of client A for client B goes on through the server with the
    // header rebuilt; the argument bits stay as they came.
    for (size_t filler : {size_t(4), size_t(1990), size_t(2010)})
    {
        // A call for one player carries a set bit and the player number after its mode. The server
        // drops that number and clears the bit, which shortens the header from 16 + 3 + 1 + 32 =
        // 52 bits to 20. The arguments therefore start inside a byte both before and after, and
        // must be copied by bits, not bytes.
        BitStream parameters;
        NetworkViewID::Allocated(9).Write(parameters);
        // WriteBits takes the address of its data, so the mode is put in a variable; three bits of
        // it go into the stream.
        uint8_t specific = kRPCSpecificTarget;
        parameters.WriteBits(&specific, 3);
        parameters.Write1();
        parameters.WriteInt32(2);
        BitStream expected;
        NetworkViewID::Allocated(9).Write(expected);
        expected.WriteBits(&specific, 3);
        expected.Write0();
        for (size_t i = 0; i < filler; ++i)
        {
            // The pattern changes from byte to byte, so arguments that were shifted or cut would
            // not match the expected ones.
            parameters.WriteUInt8(uint8_t(i * 13));
            expected.WriteUInt8(uint8_t(i * 13));
        }
        m_Peer->sent.clear();
        const uint64_t stamp = 77;
        Deliver(CallPacketBytes("Single", parameters, &stamp), m_ClientA);
        std::vector<ScriptedNetPeer::Sent> toB = SentTo(m_ClientB);
        ASSERT_EQ(1u, toB.size()) << filler;
        // The sender does not get its own call back.
        EXPECT_TRUE(SentTo(m_ClientA).empty());
        CallPacket call = ParseCall(toB[0].data);
        ASSERT_TRUE(call.ok);
        EXPECT_EQ("Single", call.name);
        EXPECT_EQ(Bytes(expected), call.parameters) << filler;
    }
    // The server is not the target, so it passes the call on without invoking its own RPCEcho,
    // although the view exists here.
    EXPECT_EQ("", Take()) << "a relayed call runs nowhere on the server";
}

TEST_F(NetworkViewTest, ArgumentMismatchesAreRefusedWithTheirMessages)
{
    StartServer();
    Join(m_ClientA);
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    go.SetName("Echoer");
    AddView(go, NetworkViewID::Allocated(9));
    // The number picks one wrong call in the managed helper. The message is compared as plain
    // text, so a change of wording in the runtime has to be made here too.
    struct Case
    {
        int which;
        const char* message;
    } cases[] = {
        {0, "Sending RPC failed because 'Echo' parameter 1 didn't match the RPC declaration. Expected "
            "'System.Int32' but got 'System.Int64'"},
        {1, "Sending RPC 'Echo' failed because the number of supplied parameters doesn't match the rpc declaration. "
            "Expected 10 but got 3 parameters."},
        {2, "Sending RPC failed because 'Echo' parameter 3 was null"},
        {3, "Sending RPC failed because 'Colour' parameter 0 (NivexEngine.Color) is not supported."},
        {4, "RPC call failed because the function 'NoAttribute' in 'RPCEcho' does not have the RPC attribute. You "
            "need to add the RPC attribute in front of the function declaration"},
        {5, "RPC call failed because the function 'Missing' does not exist in the any script attached to'Echoer'"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        m_Peer->sent.clear();
        int which = c.which;
        void* arguments[] = {Managed(&go), &which};
        CallStatic("NetworkViewCalls", "SendWrong", arguments, 2);
        EXPECT_TRUE(log.Contains(c.message)) << c.which << ": " << (log.Entries().empty() ? "" : log.Entries()[0].message);
        // Each mismatch must be found before anything is sent, or the other peers would receive
        // half a call.
        EXPECT_TRUE(m_Peer->sent.empty()) << c.which;
    }

    // A long string is cut to 4095 bytes of valid text.
    LogCapture log;
    m_Peer->sent.clear();
    int length = 5000;
    void* text[] = {Managed(&go), &length};
    CallStatic("NetworkViewCalls", "SendText", text, 2);
    // A string that is too long is reported, shortened and still sent, unlike the mismatches
    // above, which send nothing.
    EXPECT_TRUE(log.Contains("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));
    ASSERT_EQ(1u, m_Peer->sent.size());
    Take();
    Deliver(m_Peer->sent[0].data, m_ClientA);
    // The packet is delivered back so that the script reports the length it received. This proves
    // that the shortened text can still be decoded.
    EXPECT_EQ("Text 4095", Take());
}

TEST_F(NetworkViewTest, TwoScriptsWithTheMethodGetItWrittenOnceAndInvokedOnce)
{
    StartServer();
    Join(m_ClientA);
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    // Both scripts on the object declare the same method, so a sender that wrote arguments per
    // script would write them twice.
    AddScript(go, "RPCEchoTwin");
    AddView(go, NetworkViewID::Allocated(9));
    Take();
    m_Peer->sent.clear();
    int mode = kRPCOthers;
    int value = 5;
    void* arguments[] = {Managed(&go), &mode, &value};
    CallStatic("NetworkViewCalls", "SendSingle", arguments, 3);
    ASSERT_EQ(1u, m_Peer->sent.size());
    CallPacket call = ParseCall(m_Peer->sent[0].data);
    // One int makes 51 bits in all; writing the argument for each script would make 83.
    EXPECT_EQ(16u + 3u + 32u, call.bits) << "view ID, mode and one int";
    Deliver(m_Peer->sent[0].data, m_ClientA);
    // One line in the record means that one script was invoked, although two of them have the
    // method.
    EXPECT_EQ("Single 5 from 1", Take());

    // A length from a peer beyond what it sent allocates nothing and fails.
    for (int32_t hostileLength : {0x7FFFFFFF, -1})
    {
        // The arguments follow the declaration of Echo up to the byte array, so the reader gets as
        // far as the array's length. The seven floats are three for the vector and four for the
        // quaternion.
        BitStream parameters;
        NetworkViewID::Allocated(9).Write(parameters);
        uint8_t others = kRPCOthers;
        parameters.WriteBits(&others, 3);
        parameters.WriteBit(true);
        parameters.WriteInt32(1);
        parameters.WriteFloat(1.0f);
        parameters.WriteString("s");
        parameters.WriteInt32(0);
        NetworkViewID().Write(parameters);
        for (int i = 0; i < 7; ++i)
            parameters.WriteFloat(0.0f);
        // No bytes follow this length. It must be compared with what is left in the stream before
        // a buffer is made, and the negative value must be refused as well, not turned into a huge
        // unsigned one.
        parameters.WriteInt32(hostileLength);
        LogCapture log;
        Deliver(CallPacketBytes("Echo", parameters, nullptr), m_ClientA);
        EXPECT_TRUE(log.Contains("Failed to invoke arriving RPC method because the parameters didn't match the "
                                 "function declaration. 'Echo' of 'RPCEcho'."))
            << hostileLength;
        // The call fails as a whole: the arguments that were read correctly do not lead to an
        // invocation.
        EXPECT_EQ("", Take());
    }
}

TEST_F(NetworkViewTest, BufferedCallsReachLateJoinersAndLeaveOnlyByRemoval)
{
    StartServer();
    Join(m_ClientA);
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    NetworkView* view = AddView(go, NetworkViewID::Allocated(9));
    // This script records OnPlayerConnected, which makes the moment of the connect message visible
    // in the same record as the calls.
    NewScripted("ConnectProbe");
    Take();
    m_Manager->SetDebugLevel(1);
    LogCapture log;
    int mode = kRPCAllBuffered;
    for (int value : {1, 2, 3})
    {
        void* arguments[] = {Managed(&go), &mode, &value};
        CallStatic("NetworkViewCalls", "SendSingle", arguments, 3);
    }
    ASSERT_EQ(3u, m_Manager->GetRPCBuffer().size());
    // The mode also runs the three calls on the server at once. Their output is dropped here so
    // that the check after the join sees just new entries.
    Take();

    // The late joiner: its ID message, the three calls in order, then its connect message.
    m_Peer->sent.clear();
    Join(m_ClientB);
    std::vector<ScriptedNetPeer::Sent> toB = SentTo(m_ClientB);
    ASSERT_EQ(4u, toB.size());
    // The ID message has to come first, since the joining client needs its number and batches
    // before the buffered calls arrive.
    EXPECT_EQ(kNetMsgPlayerIDAndBatches, toB[0].data[0]);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ("Single", ParseCall(toB[i].data).name);
    // The record holds the connect message alone, so replaying the buffer to the new player did
    // not run the calls on the server a second time.
    EXPECT_EQ("OnPlayerConnected 2", Take());

    // These arguments match everything: -1 stands for each player, the unassigned ID for each view
    // and the full mask for each group.
    m_Manager->RemoveRPCs(-1, NetworkViewID::Unassigned(), 0xFFFFFFFFu);
    EXPECT_TRUE(log.Contains("3 RPC function were removed with RemoveRPC"));
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());

    // Group 3 survives a mask without bit 3; Network.RemoveRPCs(p, 35) masks bit 3.
    view->SetGroup(3);
    // The call is buffered under the group the view has at the time of sending, so the group must
    // be set before it.
    int value = 4;
    void* arguments[] = {Managed(&go), &mode, &value};
    CallStatic("NetworkViewCalls", "SendSingle", arguments, 3);
    // This mask has each bit except bit 3. The entry is in group 3 and 1 << 3 is not in the mask,
    // so it stays.
    m_Manager->RemoveRPCs(-1, NetworkViewID::Unassigned(), ~(1u << 3));
    EXPECT_EQ(1u, m_Manager->GetRPCBuffer().size());
    int player = 0;
    // A 32-bit shift uses the low five bits of its count, so 35 acts as 35 - 32 = 3. Player 0 is
    // the server, which made the call.
    int group = 35;
    void* remove[] = {&player, &group};
    CallStatic("NetworkViewCalls", "RemoveRPCs", remove, 2);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());

    // A client's 130 removes only its own entries.
    BitStream empty;
    // The two entries differ just in their player, so the checks below can tell whose entry was
    // removed.
    m_Manager->AddToRPCBuffer("Single", 1, NetworkViewID::Allocated(9), 0, empty);
    m_Manager->AddToRPCBuffer("Single", 2, NetworkViewID::Allocated(9), 0, empty);
    BitStream removal;
    removal.WriteUInt8(kNetMsgRemoveRPCs);
    // Client A, player 1, names player 2 here. Both entries must survive, since the right to
    // remove follows from the sender and not from the number in the packet.
    removal.WriteInt32(2);
    NetworkViewID().Write(removal);
    removal.WriteUInt32(0xFFFFFFFFu);
    Deliver(Bytes(removal), m_ClientA);
    EXPECT_EQ(2u, m_Manager->GetRPCBuffer().size());
    BitStream own;
    own.WriteUInt8(kNetMsgRemoveRPCs);
    // On the server -1 matched each player. Coming from a client it covers just that client's
    // entries, so the entry of player 2 is left.
    own.WriteInt32(-1);
    NetworkViewID().Write(own);
    own.WriteUInt32(0xFFFFFFFFu);
    Deliver(Bytes(own), m_ClientA);
    ASSERT_EQ(1u, m_Manager->GetRPCBuffer().size());
    EXPECT_EQ(2, m_Manager->GetRPCBuffer()[0].playerID);
}

TEST_F(NetworkViewTest, AClientsCallForAllReachesTheOtherClientsWithItsTimeStampAndIsBuffered)
{
    StartServerWithTwoClients();
    MonoBehaviour* echo = NewScripted("RPCEcho");
    AddView(echo->GetGameObject(), NetworkViewID::Allocated(9));
    Take();
    BitStream parameters;
    NetworkViewID::Allocated(9).Write(parameters);
    uint8_t mode = kRPCAllBuffered;
    parameters.WriteBits(&mode, 3);
    // In this mode no target bit follows the three mode bits, so the argument comes right after
    // them.
    parameters.WriteInt32(11);
    const uint64_t stamp = 123456;
    Deliver(CallPacketBytes("Single", parameters, &stamp), m_ClientA);
    EXPECT_EQ("Single 11 from 1", Take());
    // Client A already ran the call itself if its mode asks for that, so the server passes it on
    // just to the others.
    EXPECT_TRUE(SentTo(m_ClientA).empty());
    std::vector<ScriptedNetPeer::Sent> toB = SentTo(m_ClientB);
    ASSERT_EQ(1u, toB.size());
    // The stamp that client B sees is the one client A wrote, not the time at which the server
    // passed the call on.
    EXPECT_EQ(stamp, ParseCall(toB[0].data).timestamp);
    ASSERT_EQ(1u, m_Manager->GetRPCBuffer().size());
    // The entry is kept under the player who made the call, so that a later removal by that player
    // finds it.
    EXPECT_EQ(1, m_Manager->GetRPCBuffer()[0].playerID);
}

namespace
{
// A networked prefab: the root with a probe script and a view, and views on
// children; registered under a GUID in the manager's prefab map.
struct PrefabFixture
{
    GameObject* root = nullptr;
};

std::vector<uint8_t> InstantiatePayload(const AssetGUID& guid, int componentIndex,
                                        const std::vector<NetworkViewID>& ids)
{
    // The order is fixed by the receiving method: an int, four GUID words, the index byte, three
    // floats of position and four of rotation, then the count and the IDs. Nothing is labelled, so
    // one misplaced value would shift the rest.
    BitStream parameters;
    parameters.WriteInt32(0);
    for (uint32_t word : guid.data)
        parameters.WriteUInt32(word);
    parameters.WriteUInt8(uint8_t(componentIndex));
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        parameters.WriteFloat(f);
    // The count is taken from the list, so a test creates a mismatch by passing fewer IDs than the
    // prefab has views.
    parameters.WriteInt32(int32_t(ids.size()));
    for (const NetworkViewID& id : ids)
        id.Write(parameters);
    return CallPacketBytes("__RPCNetworkInstantiate", parameters, nullptr);
}

// Walks the hierarchy level by level, with the root's own views first. The tests index the result
// to see which view got which ID, so the order matters.
std::vector<NetworkView*> ViewsOf(GameObject& root)
{
    std::vector<NetworkView*> views;
    std::vector<GameObject*> pending = {&root};
    while (!pending.empty())
    {
        // The pointer is taken out before the entry is erased, and children are added behind the
        // ones still waiting.
        GameObject* go = pending.front();
        pending.erase(pending.begin());
        for (int i = 0; i < go->ComponentCount(); ++i)
            if (Object::IsDerivedFrom(go->GetComponentPtrAtIndex(i), NetworkView::kClassID))
                views.push_back(static_cast<NetworkView*>(go->GetComponentPtrAtIndex(i)));
        Transform* t = go->QueryComponent<Transform>();
        for (int c = 0; c < t->GetChildrenCount(); ++c)
            pending.push_back(t->GetChild(c)->GetGameObjectPtr());
    }
    return views;
}
} // namespace

// Adds prefabs to the network fixture. A prefab is an ordinary scene object that the manager's map
// lists under a GUID, and an instantiate message names the prefab by that GUID.
class NetworkInstantiateTest : public NetworkViewTest
{
protected:
    GameObject* MakePrefab(int viewCount, const AssetGUID& guid)
    {
        GameObject* root = NewGameObject("Prefab");
        AddScript(*root, "InstantiateProbe");
        for (int i = 0; i < viewCount; ++i)
        {
            // The first view sits on the root and each further one on a child of its own, so IDs
            // have to be handed out across the hierarchy.
            GameObject* holder = i == 0 ? root : NewGameObject("Part", root);
            // The views of a prefab have no ID. Each clone gets fresh ones, so two clones never
            // share an ID with the prefab or each other.
            AddView(*holder, NetworkViewID::Unassigned());
        }
        // The entry is written before Awake is called on the manager, which is the order followed
        // wherever a test here registers a prefab.
        m_Manager->GetAssetToPrefabForWriting()[guid] = PPtr<GameObject>(root);
        m_Manager->Awake(kDefaultAwakeFromLoad);
        return root;
    }
    // Puts the clone on the fixture's list of objects to clean up. A null result passes through
    // untouched, so the caller's ASSERT reports the failure.
    GameObject* Clone(Object* object)
    {
        if (object == nullptr)
            return nullptr;
        m_Objects.push_back(object->GetInstanceID());
        return static_cast<GameObject*>(object);
    }
    const AssetGUID m_Guid = {{1, 2, 3, 4}};
};

TEST_F(NetworkInstantiateTest, APrefabIsMadeWithItsViewIDsAndBufferedForLateJoiners)
{
    StartServer();
    Join(m_ClientA);
    GameObject* prefab = MakePrefab(3, m_Guid);
    // Dropping the record here leaves just what the clone's probe script writes.
    Take();
    m_Peer->sent.clear();
    GameObject* clone = Clone(m_Manager->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf(), 0));
    ASSERT_NE(nullptr, clone);
    std::vector<NetworkView*> views = ViewsOf(*clone);
    ASSERT_EQ(3u, views.size());
    // The server draws from batch 0, which starts at 1, so the three views get 1, 2 and 3 in the
    // order of the walk.
    EXPECT_EQ(NetworkViewID::Allocated(1), views[0]->GetViewID());
    EXPECT_EQ(NetworkViewID::Allocated(3), views[2]->GetViewID());
    // The callback runs on the server's own clone as well, with the server, 0, as the sender.
    EXPECT_EQ("OnNetworkInstantiate from 0", Take());
    ASSERT_EQ(1u, m_Peer->sent.size());
    EXPECT_EQ("__RPCNetworkInstantiate", ParseCall(m_Peer->sent[0].data).name);
    ASSERT_EQ(1u, m_Manager->GetRPCBuffer().size());

    // Client A's instantiate with IDs of its own batch: made here, passed on, buffered.
    Join(m_ClientB);
    m_Peer->sent.clear();
    // 50 to 52 lie in batch 1, which player 1 owns, so the server accepts them.
    Deliver(InstantiatePayload(m_Guid, 255, {NetworkViewID::Allocated(50), NetworkViewID::Allocated(51),
                                             NetworkViewID::Allocated(52)}),
            m_ClientA);
    EXPECT_EQ("OnNetworkInstantiate from 1", Take());
    // Finding the view with the last of the three IDs shows that the whole list was assigned and
    // the clone registered with the manager.
    NetworkView* found = m_Manager->FindAttachedView(NetworkViewID::Allocated(52));
    ASSERT_NE(nullptr, found);
    m_Objects.push_back(found->GetGameObject().GetInstanceID());
    EXPECT_EQ(1u, SentTo(m_ClientB).size());
    // One entry comes from the server's own instantiate and one from client A's, and a later
    // joiner needs both.
    EXPECT_EQ(2u, m_Manager->GetRPCBuffer().size());

    // With another player's IDs: nothing made, passed on or kept.
    LogCapture log;
    m_Peer->sent.clear();
    // 150 / 50 gives batch 3, which belongs to client B. The owner has to be checked before
    // anything is cloned, relayed or buffered, or one player could take another player's IDs.
    Deliver(InstantiatePayload(m_Guid, 255, {NetworkViewID::Allocated(150), NetworkViewID::Allocated(151),
                                             NetworkViewID::Allocated(152)}),
            m_ClientA);
    EXPECT_EQ("", Take());
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(150)));
    EXPECT_TRUE(m_Peer->sent.empty());
    EXPECT_EQ(2u, m_Manager->GetRPCBuffer().size());
    EXPECT_TRUE(LogHas(log, "is not one of its own"));
}

TEST_F(NetworkInstantiateTest, ReceivedInstantiatesReportWhatDoesNotFit)
{
    StartServer();
    Join(m_ClientA);
    GameObject* prefab = MakePrefab(3, m_Guid);
    Take();
    struct Case
    {
        AssetGUID guid;
        int index;
        size_t ids;
        const char* message;
    } cases[] = {
        {m_Guid, 255, 2, "Network.Instantiate received non-matching number of view id's as contained in prefab"},
        {{{9, 9, 9, 9}}, 255, 3, "Network.Instantiate on the receiving client failed because the asset couldn't be "
                                  "found in the project"},
        {m_Guid, 40, 3, "Network.Instantiate component index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        std::vector<NetworkViewID> ids;
        // The IDs come from client A's own batch 1, so the owner check passes and the message
        // under test is reached.
        for (size_t i = 0; i < c.ids; ++i)
            ids.push_back(NetworkViewID::Allocated(uint32_t(60 + i)));
        LogCapture log;
        Deliver(InstantiatePayload(c.guid, c.index, ids), m_ClientA);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    // The mismatched clone stays, its third view without an ID.
    NetworkView* first = m_Manager->FindAttachedView(NetworkViewID::Allocated(60));
    ASSERT_NE(nullptr, first);
    GameObject& clone = first->GetGameObject();
    m_Objects.push_back(clone.GetInstanceID());
    // The two IDs that arrived went to the first two views. The third is left unassigned rather
    // than given a number that the other peers do not know.
    EXPECT_EQ(NetworkViewID::Unassigned(), ViewsOf(clone)[2]->GetViewID());

    // A prefab without views sends the unassigned ID and a count of 0.
    const AssetGUID bare = {{5, 5, 5, 5}};
    GameObject* plain = NewGameObject("Plain");
    m_Manager->GetAssetToPrefabForWriting()[bare] = PPtr<GameObject>(plain);
    m_Manager->Awake(kDefaultAwakeFromLoad);
    m_Peer->sent.clear();
    ASSERT_NE(nullptr, Clone(m_Manager->Instantiate(*plain, Vector3f(), Quaternionf(), 0)));
    ASSERT_EQ(1u, m_Peer->sent.size());
    CallPacket call = ParseCall(m_Peer->sent[0].data);
    BitStream payload(call.parameters.data(), call.parameters.size(), false);
    // Skips the int and four GUID words, the index byte and seven floats, 160 + 8 + 224 = 392
    // bits, to reach the count.
    payload.SkipBits(32 * 5 + 8 + 32 * 7);
    // Starts at -1, so a count of 0 can have come just from the packet.
    int32_t count = -1;
    ASSERT_TRUE(payload.ReadInt32(count));
    EXPECT_EQ(0, count);
    // The new entry is the last in the buffer. Without a view there is no ID to file it under, so
    // removing by view cannot single it out.
    EXPECT_EQ(NetworkViewID::Unassigned(), m_Manager->GetRPCBuffer().back().viewID);

    // 166 IDs fit the stack list, 167 go to the heap.
    for (int viewCount : {166, 167})
    {
        // The number of views is part of the GUID, so the two prefabs get separate entries in the
        // map.
        const AssetGUID many = {{7, 7, 7, uint32_t(viewCount)}};
        GameObject* big = NewGameObject("Many");
        for (int i = 0; i < viewCount; ++i)
            AddView(*big, NetworkViewID::Unassigned());
        m_Manager->GetAssetToPrefabForWriting()[many] = PPtr<GameObject>(big);
        m_Manager->Awake(kDefaultAwakeFromLoad);
        GameObject* bigClone = Clone(m_Manager->Instantiate(*big, Vector3f(), Quaternionf(), 0));
        ASSERT_NE(nullptr, bigClone);
        std::vector<NetworkView*> views = ViewsOf(*bigClone);
        ASSERT_EQ(size_t(viewCount), views.size());
        // Either clone needs far more IDs than one batch of 50 holds. The last view is checked
        // because it is the first to go without if the server stops supplying itself with batches.
        EXPECT_NE(NetworkViewID::Unassigned(), views.back()->GetViewID());
    }
    (void)prefab;
}

TEST_F(NetworkInstantiateTest, DestroyReachesEveryPeerOnlyForTheSendersOwnViews)
{
    StartServerWithTwoClients();
    NetworkView* serverView = NewView("ServerOwned", NetworkViewID::Allocated(5));
    NetworkView* clientView = NewView("ClientOwned", NetworkViewID::Allocated(60));
    // The number is kept because the pointer to the view cannot be used once its object is gone.
    const int serverObject = serverView->GetGameObject().GetInstanceID();

    LogCapture log;
    BitStream serverID;
    NetworkViewID::Allocated(5).Write(serverID);
    Deliver(CallPacketBytes("__RPCNetworkDestroy", serverID, nullptr), m_ClientA);
    // The view survives and nothing is relayed, so the refusal protects the server's copy and the
    // copies at the other clients.
    EXPECT_NE(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(5)));
    EXPECT_TRUE(m_Peer->sent.empty());
    EXPECT_TRUE(LogHas(log, "was refused: the view is not its own"));

    // Its own view goes here and at client B; an unknown one of its own still passes on.
    BitStream clientID;
    NetworkViewID::Allocated(60).Write(clientID);
    Deliver(CallPacketBytes("__RPCNetworkDestroy", clientID, nullptr), m_ClientA);
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(60)));
    EXPECT_EQ(1u, SentTo(m_ClientB).size());
    // 61 lies in client A's batch 1, but no view here has it. The owner follows from the number
    // alone, so the server can still pass the call on to client B, which may have that view.
    BitStream unknownID;
    NetworkViewID::Allocated(61).Write(unknownID);
    Deliver(CallPacketBytes("__RPCNetworkDestroy", unknownID, nullptr), m_ClientA);
    EXPECT_EQ(2u, SentTo(m_ClientB).size());
    (void)clientView;

    // The server's own destroy reaches both clients.
    m_Peer->sent.clear();
    void* destroy[] = {Managed(&serverView->GetGameObject())};
    CallStatic("NetworkViewCalls", "Destroy", destroy, 1);
    // The view leaves the manager's list at once, while the object itself is gone after the next
    // frame. That is why Frame comes before the lookup by instance ID.
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(5)));
    EXPECT_EQ(2u, m_Peer->sent.size());
    Frame();
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(serverObject));

    // A game object without a view.
    GameObject* bare = NewGameObject("Bare");
    void* destroyBare[] = {Managed(bare)};
    log.Clear();
    CallStatic("NetworkViewCalls", "Destroy", destroyBare, 1);
    EXPECT_TRUE(LogHas(log, "Network.Destroy needs a game object with a NetworkView; Bare has none"));

    // DestroyPlayerObjects walks on while views leave.
    NewView("A1", NetworkViewID::Allocated(70));
    // 70 and 71 lie in player 1's batch 1 and 160 in player 2's batch 3. Two views in a row for
    // the same player matter, because a walk that steps on after a removal would skip the second.
    NewView("A2", NetworkViewID::Allocated(71));
    NewView("B1", NetworkViewID::Allocated(160));
    m_Manager->DestroyPlayerObjects(1);
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(70)));
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(71)));
    EXPECT_NE(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(160)));
}

TEST_F(NetworkViewTest, AClientDestroysOnlyItsOwnPlayersObjects)
{
    const SystemAddress server = Address(23466);
    // This peer is a client here, so no server is started. The two packets queued next play the
    // server's side of the join.
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, ""), 0);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, server);
    BitStream join;
    join.WriteUInt8(kNetMsgPlayerIDAndBatches);
    // With this message the peer becomes player 1 and owns allocated ID 60, which the rest of the
    // test relies on.
    for (uint32_t word : {1u, 0u, 1u, 50u, 2u, 1u, 2u})
        join.WriteUInt32(word);
    m_Peer->Queue(Bytes(join), server);
    // One update handles both packets in the order they were queued. The acceptance has to come
    // first, as the join message belongs to a connection that stands.
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());
    LogCapture log;
    m_Manager->DestroyPlayerObjects(2);
    // The refusal depends on the player number alone; at this point no view exists that could be
    // destroyed.
    EXPECT_TRUE(log.Contains("A client can only destroy his own player objects, 2 is a remote player"));

    NewView("Mine", NetworkViewID::Allocated(60));
    m_Peer->sent.clear();
    m_Manager->DestroyPlayerObjects(1);
    EXPECT_EQ(nullptr, m_Manager->FindAttachedView(NetworkViewID::Allocated(60)));
    ASSERT_EQ(1u, m_Peer->sent.size());
    // A client has a connection to the server alone, so its destroy goes there and the server
    // tells the others.
    EXPECT_EQ(server, m_Peer->sent[0].target);
}

TEST_F(NetworkViewTest, SceneViewsWithOneIDAreGivenTheHighestPlusOne)
{
    NetworkView* first = NewView("First", NetworkViewID::Unassigned());
    NetworkView* second = NewView("Second", NetworkViewID::Unassigned());
    LogCapture log;
    for (NetworkView* view : {first, second})
    {
        // The ID is changed while the view is disabled, and the check for duplicates happens when
        // it is enabled again. The loop order decides who keeps the ID: first is back in the list
        // when second arrives with the same number.
        view->SetEnabled(false);
        view->SetViewID(NetworkViewID::Scene(4));
        view->SetEnabled(true);
    }
    // A count of exactly one shows that the view which was there first did not trigger the repair.
    EXPECT_EQ(1u, log.Count("Fixing invalid scene view ID SceneID: 4 Level Prefix: 0"));
    EXPECT_EQ(NetworkViewID::Scene(4), first->GetViewID());
    // The highest scene number in use is 4, so the newcomer gets 4 + 1 = 5.
    EXPECT_EQ(NetworkViewID::Scene(5), second->GetViewID());

    void* members[] = {Managed(&first->GetGameObject())};
    EXPECT_EQ("", RunCheck("NetworkViewCalls", "CheckViewMembers", members, 1));
}

// The proxy stands in for a peer here: what goes to it is read back.
TEST_F(NetworkViewTest, ProxiedPeersGetStatesAndCallsWrappedForTheProxy)
{
    const SystemAddress proxy = Address(10746);
    StartServer();
    Join(m_ClientA);
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy);
    // The manager's proxy settings alone do not route a player through it; the flag on the player
    // does. It is set after the join, so the join itself went directly.
    m_Manager->GetPlayer(1)->proxied = true;
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    NetworkView* view = AddView(go, NetworkViewID::Allocated(5));
    m_Peer->sent.clear();

    // State: 134, the player's address in its wire form, then the message.
    view->SendStateToAllButOwner();
    // The call follows the state on the same route, so one loop can check the wrapping of both
    // packets.
    int mode = kRPCOthers;
    int value = 3;
    void* arguments[] = {Managed(&go), &mode, &value};
    CallStatic("NetworkViewCalls", "SendSingle", arguments, 3);
    ASSERT_EQ(2u, m_Peer->sent.size());
    for (const ScriptedNetPeer::Sent& sent : m_Peer->sent)
    {
        // The packet goes to the proxy, and the client it is meant for is named just inside it.
        EXPECT_EQ(proxy, sent.target);
        BitStream in(sent.data.data(), sent.data.size(), false);
        uint8_t id = 0;
        SystemAddress address;
        ASSERT_TRUE(in.ReadUInt8(id) && address.Read(in));
        EXPECT_EQ(kNetMsgRelayToClient, id);
        EXPECT_EQ(m_ClientA, address);
        // One byte for the ID and six for the address put the inner message at index 7. Its own ID
        // then follows the stamp, at 7 + 1 + 8 = 16.
        EXPECT_EQ(kNetMsgTimestamp, sent.data[7]);
    }
    EXPECT_EQ(kNetMsgStateUpdateReliable, m_Peer->sent[0].data[16]);
    EXPECT_EQ(kNetMsgRPC, m_Peer->sent[1].data[16]);
}

TEST_F(NetworkViewTest, AProxiedClientSendsItsStateAndCallsTowardTheServerThroughTheProxy)
{
    const SystemAddress server = Address(23466);
    const SystemAddress proxy = Address(10746);
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, ""), 0);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, server);
    BitStream join;
    join.WriteUInt8(kNetMsgPlayerIDAndBatches);
    for (uint32_t word : {1u, 0u, 1u, 50u, 2u, 1u, 2u})
        join.WriteUInt32(word);
    m_Peer->Queue(Bytes(join), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_TRUE(m_Manager->IsClient());
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyAddress(proxy);
    // The state and the call share one object, whose view ID 60 belongs to this client.
    MonoBehaviour* echo = NewScripted("RPCEcho");
    GameObject& go = echo->GetGameObject();
    NetworkView* view = AddView(go, NetworkViewID::Allocated(60));
    m_Peer->sent.clear();

    view->SendState(server, false);
    ASSERT_EQ(1u, m_Peer->sent.size());
    // Toward the server the wrapper is this one byte without an address. The stamp therefore
    // starts at index 1 and the message ID is at 1 + 1 + 8 = 10.
    EXPECT_EQ(133, m_Peer->sent[0].data[0]);
    EXPECT_EQ(kNetMsgTimestamp, m_Peer->sent[0].data[1]);
    EXPECT_EQ(kNetMsgStateUpdateReliable, m_Peer->sent[0].data[10]);

    m_Peer->sent.clear();
    int mode = kRPCServer;
    int value = 3;
    void* arguments[] = {Managed(&go), &mode, &value};
    CallStatic("NetworkViewCalls", "SendSingle", arguments, 3);
    ASSERT_EQ(1u, m_Peer->sent.size());
    // The call is addressed to the server, yet the packet's target is the proxy, which has to pass
    // it on.
    EXPECT_EQ(proxy, m_Peer->sent[0].target);
    EXPECT_EQ(kNetMsgRelayToServer, m_Peer->sent[0].data[0]);
    EXPECT_EQ(kNetMsgRPC, m_Peer->sent[0].data[10]);
}

TEST_F(NetworkViewTest, ARigidbodySendsItsPoseAndVelocitiesAndRefusesNaN)
{
    // The classes and the physics library are set up once per process, so the flag outlives this
    // test. Repeating the test in the same run would otherwise initialize them a second time.
    static bool physics = false;
    if (!physics)
    {
        physics = true;
        Rigidbody::InitializeClass();
        Collider::InitializeClass();
        PhysicsManager::InitializePhysics();
        // The message table is rebuilt after the new classes are registered, so that it covers
        // them.
        GameObject::BuildClassMessageTable();
    }
    ASSERT_NE(nullptr, GetPhysicsSDK());
    // Unlike the library, the manager is an object of this test, so it is made and placed anew on
    // each run.
    PhysicsManager* physicsManager = Object::Produce<PhysicsManager>();
    Place(kPhysicsManagerSlot, physicsManager);
    physicsManager->Reset();
    physicsManager->Awake(kDefaultAwakeFromLoad);
    StartServer();
    Join(m_ClientA);
    auto body = [&](const char* name) {
        GameObject* go = NewGameObject(name);
        std::string error;
        Rigidbody* rigidbody =
            static_cast<Rigidbody*>(AddComponentToGameObject(*go, Rigidbody::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, rigidbody) << error;
        return rigidbody;
    };
    Rigidbody* moving = body("Body");
    NetworkView* view = AddView(moving->GetGameObject(), NetworkViewID::Allocated(5));
    view->SetObserved(moving);
    Rigidbody* remote = body("BodyCopy");
    NetworkView* copy = AddView(remote->GetGameObject(), NetworkViewID::Allocated(900));
    copy->SetObserved(remote);
    // The disabled copy receives its states through Apply alone, so its body keeps what the last
    // message set.
    copy->SetEnabled(false);

    moving->SetPosition(Vector3f(1, 2, 3));
    moving->SetVelocity(Vector3f(0, 4, 0));
    moving->SetAngularVelocity(Vector3f(0, 0, 1));
    // The join and the set-up have sent packets of their own, which are dropped so that the state
    // is the sole one left.
    m_Peer->sent.clear();
    view->SendStateToAllButOwner();
    ASSERT_EQ(1u, m_Peer->sent.size());
    Apply(*copy, m_Peer->sent[0].data);
    EXPECT_EQ(Vector3f(1, 2, 3), remote->GetPosition());
    EXPECT_EQ(Vector3f(0, 4, 0), remote->GetVelocity());
    EXPECT_EQ(Vector3f(0, 0, 1), remote->GetAngularVelocity());

    // A NaN velocity from a peer leaves the body as it was.
    BitStream hostile;
    hostile.WriteUInt8(kNetMsgTimestamp);
    hostile.WriteUInt64(1);
    // A first state is read against zeros, so the message is complete in itself and needs no
    // earlier snapshot.
    hostile.WriteUInt8(kNetMsgStateUpdateReliable);
    NetworkViewID::Allocated(900).Write(hostile);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The thirteen floats are three of position, four of rotation, three of velocity and three of
    // angular velocity, so the NaN is the x of the velocity. The position of 9, 9, 9 in front of
    // it is valid, and would already be applied if values were stored as they are read.
    for (float f : {9.0f, 9.0f, 9.0f, 0.0f, 0.0f, 0.0f, 1.0f, nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
    {
        // A set bit before each float says that the value is in the stream; with a clear bit the
        // reader would take it from the base.
        hostile.Write1();
        hostile.WriteFloat(f);
    }
    Apply(*copy, Bytes(hostile));
    // The position is still the one from the good message, so the bad one was refused as a whole.
    EXPECT_EQ(Vector3f(1, 2, 3), remote->GetPosition());
    EXPECT_EQ(Vector3f(0, 4, 0), remote->GetVelocity());
}
