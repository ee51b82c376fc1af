/*
 * Drives a NetworkManager against a scripted peer instead of real sockets. The tests queue raw
 * packets with a sender address, run NetworkFrameUpdate to have them handled, and then check what
 * the peer recorded as sent, connected or closed, what was logged and what the manager reports.
 * The fixture installs the kit before it produces the manager, because the manager's peer comes
 * from that kit. Time comes from a global that the tests set by hand, so pacing does not depend on
 * the clock, while the ping tests do use a worker thread and short sleeps. Server tests begin with
 * StartServer and Join, client tests with ConnectAsClient.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Shared by the tests because the time hook is a plain function pointer and cannot carry state.
// SetUp puts it back to 100, so a value one test leaves behind does not reach the next.
double gFakeRealTime = 0.0;
double FakeRealTime()
{
    return gFakeRealTime;
}

// Builds the address from numeric text and sets the port on its own, so tests can tell several
// peers on one host apart by port alone.
SystemAddress Address(const char* text, uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress(text);
    address.port = port;
    return address;
}

// Copies the used bytes out of the stream, so the result stays valid after the stream is gone and
// can be compared or queued as a packet.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Writes one identifier byte and then 32-bit words, high byte first. Message({1}, 131) would give
// the five bytes 131, 0, 0, 0, 1, the same as kClientInit below.
std::vector<uint8_t> Message(std::initializer_list<uint32_t> words, uint8_t identifier)
{
    BitStream stream;
    stream.WriteUInt8(identifier);
    for (uint32_t word : words)
        stream.WriteUInt32(word);
    return Bytes(stream);
}

// The message a client sends once its connection is accepted: the identifier and a 32-bit 1.
// Queued towards a server it makes the sender a player; on the client side the tests expect it in
// the sent list.
const std::vector<uint8_t> kClientInit = {131, 0, 0, 0, 1};

class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before anything is produced, since Object::Produce is used for the manager a few
        // lines down.
        EnsureEngineClassRegistry();
        InstallNetKit(&m_Kit);
        gFakeRealTime = 100.0;
        TimeManager::SetRealTimeFunction(&FakeRealTime);
        m_Manager = Object::Produce<NetworkManager>();
        ASSERT_NE(m_Manager, nullptr);
        // The kit remembers the peer it made last, which is the manager's as long as nothing else
        // has asked for one. Taking it here keeps the pointer right even if a test produces a
        // second manager.
        m_Peer = m_Kit.last;
        ASSERT_NE(m_Peer, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while the time hook is still in place. A test that deletes the
        // manager itself must set m_Manager to null, or it would be deleted a second time here.
        DeleteObject(m_Manager);
        InstallNetKit(nullptr);
        TimeManager::SetRealTimeFunction(nullptr);
    }

    void StartServer()
    {
        // Four connections on port 23466 without NAT. A failed ASSERT leaves only this helper, and
        // the calling test goes on.
        ASSERT_EQ(m_Manager->InitializeServer(4, 23466, false), 0);
        // Drops whatever the start itself sent, so tests can count messages from zero.
        m_Peer->sent.clear();
    }
    // A client joins the running server from this address.
    void Join(const SystemAddress& client)
    {
        // Queuing alone does nothing; the player exists only after the frame update has read the
        // packet.
        m_Peer->Queue(kClientInit, client);
        m_Manager->NetworkFrameUpdate();
    }
    // This peer connects to server and gets its player ID with the given batches.
    void ConnectAsClient(const SystemAddress& server)
    {
        // Connect only starts the attempt. The acceptance makes the manager send its client init,
        // and the player-ID message after it turns the manager into a client, so the two packets
        // must be queued in this order.
        ASSERT_EQ(m_Manager->Connect(server.ToString(false), server.port, 0, ""), 0);
        m_Peer->Queue({kNetMsgConnectionRequestAccepted}, server);
        // The third word is the player ID (1), the fourth the batch size (50), the fifth the
        // number of batches (2), and the batch indices 1 and 2 follow. A batch covers the IDs from
        // index * 50 on, so these two cover 50 to 149.
        m_Peer->Queue(Message({1, 0, 1, 50, 2, 1, 2}, 129), server);
        m_Manager->NetworkFrameUpdate();
    }
    // Sets what the manager took from the peer against what it gave back. A handler that returns
    // early without releasing its packet, or releases it twice, makes the two differ.
    void ExpectEveryPacketReleasedOnce() { EXPECT_EQ(m_Peer->received, m_Peer->released); }

    // Declared in the fixture so that it outlives the manager, which TearDown deletes before the
    // kit is uninstalled and destroyed.
    ScriptedNetKit m_Kit;
    NetworkManager* m_Manager = nullptr;
    ScriptedNetPeer* m_Peer = nullptr;
    const SystemAddress m_Server = Address("127.0.0.1", 23466);
    const SystemAddress m_ClientA = Address("127.0.0.1", 5001);
    const SystemAddress m_ClientB = Address("127.0.0.1", 5002);
};
} // namespace

TEST_F(NetworkManagerTest, LayoutWritesTheMapAscendingByUnsignedWordsAndReadingKeepsTheFirstOfADuplicate)
{
    AssetGUID high, low;
    // The two words sit on either side of the sign bit. Compared as signed numbers 0x80000000
    // would be negative and come first; as unsigned numbers 0x7FFFFFFF does. The larger one is
    // also inserted first, so insertion order cannot produce the expected result.
    high.data[0] = 0x80000000u;
    low.data[0] = 0x7FFFFFFFu;
    m_Manager->SetDebugLevel(2);
    m_Manager->SetSendRate(20.0f);
    m_Manager->GetAssetToPrefabForWriting()[high] = PPtr<GameObject>::FromInstanceID(0);
    m_Manager->GetAssetToPrefabForWriting()[low] = PPtr<GameObject>::FromInstanceID(0);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Manager, bytes, 0);
    // debug level, send rate, count, then the first pair's GUID.
    ASSERT_GE(bytes.size(), 12u + 2 * 24u);
    // Offset 12 follows three 4-byte values. A pair takes 24 bytes, 16 of them the GUID, so the
    // second GUID starts at 36. memcpy avoids an unaligned read through a cast pointer.
    uint32_t firstWord;
    std::memcpy(&firstWord, &bytes[12], 4);
    EXPECT_EQ(firstWord, 0x7FFFFFFFu);

    NetworkManager* copy = Object::Produce<NetworkManager>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetDebugLevel(), 2);
    EXPECT_EQ(copy->GetSendRate(), 20.0f);
    EXPECT_EQ(copy->GetAssetToPrefab().size(), 2u);

    // The second pair made a duplicate of the first: the first one stays.
    std::memcpy(&bytes[12 + 24], &bytes[12], 16);
    // The copy still holds the two pairs from the first read, so a size of 1 shows that reading
    // replaces the map as well as dropping the repeated GUID.
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(copy->GetAssetToPrefab().begin()->first, low);
    DeleteObject(copy);
}

// Awake builds the reverse map from instance ID to GUID. Two GUIDs share the instance ID 40, and
// the lower one has to win although it is inserted last, so the result depends on the map's order
// and not on the order of insertion.
TEST_F(NetworkManagerTest, AwakeMapsEachPrefabToItsFirstGUID)
{
    AssetGUID first, second;
    first.data[3] = 1;
    second.data[3] = 2;
    m_Manager->GetAssetToPrefabForWriting()[second] = PPtr<GameObject>::FromInstanceID(40);
    m_Manager->GetAssetToPrefabForWriting()[first] = PPtr<GameObject>::FromInstanceID(40);
    m_Manager->Awake(kDefaultAwakeFromLoad);
    ASSERT_EQ(m_Manager->GetPrefabToAsset().size(), 1u);
    EXPECT_EQ(m_Manager->GetPrefabToAsset().at(40), first);
}

// Setting 10 gives the peer a limit of 12, two more than asked, while the server start passes its
// 4 on unchanged. The value -1 freezes the limit at the connections that are open: with 3 open the
// peer gets 3, and the getter, which reports two less than the peer's limit, gives 1.
TEST_F(NetworkManagerTest, ConnectionLimits)
{
    StartServer();
    EXPECT_EQ(m_Peer->maxIncoming, 4);  // server start: exactly n
    m_Manager->SetMaxConnections(10);
    EXPECT_EQ(m_Peer->maxIncoming, 12);
    EXPECT_EQ(m_Manager->GetMaxConnections(), 10);
    m_Peer->connections = 3;
    m_Manager->SetMaxConnections(-1);
    EXPECT_EQ(m_Peer->maxIncoming, 3);
    EXPECT_EQ(m_Manager->GetMaxConnections(), 1);
}

// A group number is first reduced modulo 256, then picks a bit only if it is below 32. So 256 + 5
// clears bit 5, while 40 stays 40 and leaves the mask alone. Asking about group 40 gives false
// even though nothing disabled it.
TEST_F(NetworkManagerTest, GroupsAreTakenModulo256AndOnly0To31SelectABit)
{
    StartServer();
    Join(m_ClientA);
    // Points at the manager's own record, so the later checks see each change without fetching it
    // again. It must not be used after the player list changes.
    const ConnectedPlayer* player = m_Manager->GetPlayer(1);
    ASSERT_NE(player, nullptr);
    m_Manager->SetSendingEnabled(1, 40, false);
    EXPECT_EQ(player->sendingGroups, 0xFFFFFFFFu);
    m_Manager->SetSendingEnabled(1, 3, false);
    EXPECT_EQ(player->sendingGroups, ~(1u << 3));
    m_Manager->SetReceivingEnabled(1, 256 + 5, false);
    EXPECT_EQ(player->receivingGroups, ~(1u << 5));
    EXPECT_FALSE(m_Manager->GetReceivingEnabled(m_ClientA, 5));
    EXPECT_FALSE(m_Manager->GetReceivingEnabled(m_ClientA, 40));
    EXPECT_TRUE(m_Manager->GetSendingEnabled(m_ClientA, 4));
    m_Manager->SetSendingGlobal(2, false);
    EXPECT_EQ(m_Manager->GetGlobalSendingGroups(), ~(1u << 2));

    LogCapture log;
    // Player 9 never joined, so the call has no record to change and logs an error instead.
    m_Manager->SetSendingEnabled(9, 1, true);
    EXPECT_TRUE(log.Contains("SetSendingEnabled failed because the player is not connected."));
}

// One init from a client brings back exactly one message, carrying the new player ID and the first
// view ID batches. The server itself is player 0, so the first client becomes 1.
TEST_F(NetworkManagerTest, TheServerSideOfTheJoinSendsThePlayerIDAndTwoBatches)
{
    StartServer();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkServer);
    EXPECT_EQ(m_Manager->GetPlayerID(), 0);
    Join(m_ClientA);
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].data, Message({1, 0, 1, 50, 2, 1, 2}, 129));
    EXPECT_EQ(m_Peer->sent[0].target, m_ClientA);
    EXPECT_EQ(m_Peer->sent[0].reliability, kNetReliableOrdered);
    EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{1});
    EXPECT_EQ(m_Manager->GetGUID(1), "7");
    EXPECT_EQ(m_Manager->GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(m_Manager->GetPort(1), 5001);
    // 120 / 50 = 2, a batch the join handed to player 1. 170 / 50 = 3, a batch nobody holds yet,
    // so the owner is -1.
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID::Allocated(120)), 1);
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID::Allocated(170)), -1);
    ExpectEveryPacketReleasedOnce();
}

// The number of batches follows the minimum: the default of 100 at 50 IDs a batch needs two, as in
// the test above. A minimum of 0 still yields one, so a client does not start without IDs. The
// minimum is set before the client joins, since the join hands out the batches.
TEST_F(NetworkManagerTest, AJoiningClientWithAMinimumOfZeroGetsOneBatch)
{
    m_Manager->SetMinimumAllocatableViewIDs(0);
    StartServer();
    Join(m_ClientA);
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].data, Message({1, 0, 1, 50, 1, 1}, 129));
}

// Slots are reused, player IDs are not. When player 1 leaves, slot 0 becomes free; the next client
// takes it but gets ID 3. Its record goes to the end of the list, so list position and slot index
// differ: position 1 holds slot 0.
TEST_F(NetworkManagerTest, PlayersTakeTheLowestFreeSlotAndIDsKeepCounting)
{
    StartServer();
    Join(m_ClientA);
    Join(m_ClientB);
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].slotIndex, 0);
    EXPECT_EQ(m_Manager->GetPlayers()[1].slotIndex, 1);
    m_Peer->Queue({kNetMsgDisconnectionNotification}, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{2});
    Join(Address("127.0.0.1", 5003));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    EXPECT_EQ(m_Manager->GetPlayers()[1].playerID, 3);
    EXPECT_EQ(m_Manager->GetPlayers()[1].slotIndex, 0);
}

// Follows the join from the other end: one connect to the server, one client init after the
// acceptance, then the client state once the player-ID message has been read. The connection list
// shows the server as player 0.
TEST_F(NetworkManagerTest, TheClientSideOfTheJoin)
{
    LogCapture log;
    m_Manager->SetDebugLevel(1);
    ConnectAsClient(m_Server);
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_EQ(m_Peer->connectTargets[0], m_Server);
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].data, kClientInit);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 1);
    EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{0});
    EXPECT_TRUE(log.Contains("Set player ID to 1\n"));
    EXPECT_TRUE(log.Contains("Connected to 127.0.0.1:23466\n"));
    // Batches 1 and 2: IDs 50 to 149 are this client's.
    EXPECT_EQ(m_Manager->AllocateViewID(), NetworkViewID::Allocated(50));
    EXPECT_TRUE(m_Manager->IsViewIDMine(NetworkViewID::Allocated(149)));
    EXPECT_FALSE(m_Manager->IsViewIDMine(NetworkViewID::Allocated(150)));
    ExpectEveryPacketReleasedOnce();
}

// The client starts with 100 IDs, 50 to 149, so the 101st call has nothing left and returns the
// unassigned ID. The requests go out while IDs are still being handed out, but no frame runs in
// the loop, so no answer can come in between.
TEST_F(NetworkManagerTest, AClientAsksForABatchBelowTheMinimumAndRunsOutUntilItArrives)
{
    ConnectAsClient(m_Server);
    m_Peer->sent.clear();
    LogCapture log;
    std::vector<NetworkViewID> ids;
    for (int i = 0; i < 101; ++i)
        ids.push_back(m_Manager->AllocateViewID());
    EXPECT_EQ(ids[0], NetworkViewID::Allocated(50));
    EXPECT_EQ(ids[99], NetworkViewID::Allocated(149));
    EXPECT_EQ(ids[100], NetworkViewID::Unassigned());
    EXPECT_TRUE(log.Contains("Failed to allocate view id because no NetworkView's were available to allocate from. "
                             "You should increase the minimum client NetworkViewID count."));
    // One request per missing batch went to the server.
    ASSERT_FALSE(m_Peer->sent.empty());
    std::string name = "__RPCRequestViewIDBatch";
    for (const ScriptedNetPeer::Sent& sent : m_Peer->sent)
    {
        EXPECT_EQ(sent.target, m_Server);
        // The name starts at byte 2, behind the identifier and the name length. The size is
        // checked first, so the range taken below stays inside the packet.
        ASSERT_GT(sent.data.size(), 2 + name.size());
        EXPECT_EQ(std::string(sent.data.begin() + 2, sent.data.begin() + 2 + long(name.size())), name);
    }
    // The server's answer feeds batch 3.
    BitStream parameters;
    // The answer carries only the batch index. Index 3 at 50 IDs a batch starts at 150, which is
    // the next ID the client hands out.
    parameters.WriteUInt32(3);
    BitStream answer;
    ASSERT_TRUE(NetRPCRegistry::WritePacket(answer, "__RPCReceiveViewIDBatch", &parameters, nullptr, NetRPCRelay()));
    m_Peer->Queue(Bytes(answer), m_Server);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->AllocateViewID(), NetworkViewID::Allocated(150));
    // The same answer from anyone else is refused.
    m_Peer->Queue(Bytes(answer), m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Failed receiving RPC batch index"));
}

// Batches 1 and 2 went out with the join, so the request brings index 3, and the ID 170 now
// belongs to player 1. The other sender has not joined: its request is logged, and the sent count
// stays at 1.
TEST_F(NetworkManagerTest, TheServerAnswersABatchRequestOnlyFromAPlayer)
{
    StartServer();
    Join(m_ClientA);
    m_Peer->sent.clear();
    // The request has no parameters. The server tells who is asking from the packet's sender
    // address, which is why the same bytes can be queued again for another client.
    BitStream request;
    BitStream empty;
    ASSERT_TRUE(NetRPCRegistry::WritePacket(request, "__RPCRequestViewIDBatch", &empty, nullptr, NetRPCRelay()));
    m_Peer->Queue(Bytes(request), m_ClientA);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    BitStream parameters;
    parameters.WriteUInt32(3);
    BitStream expected;
    NetRPCRegistry::WritePacket(expected, "__RPCReceiveViewIDBatch", &parameters, nullptr, NetRPCRelay());
    EXPECT_EQ(m_Peer->sent[0].data, Bytes(expected));
    EXPECT_EQ(m_Manager->GetViewIDOwner(NetworkViewID::Allocated(170)), 1);

    LogCapture log;
    m_Peer->Queue(Bytes(request), m_ClientB);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Failed to send RPC batch to because he is not in the player list!"));
    EXPECT_EQ(m_Peer->sent.size(), 1u);
}

// The packets are handled in one frame, so a packet that is dropped must not keep the next ones
// from being read. Afterwards the player list, the peer type and the sent list have to be as they
// were before.
TEST_F(NetworkManagerTest, HostilePacketsAreDroppedWithALeveledErrorAndChangeNothing)
{
    StartServer();
    Join(m_ClientA);
    m_Peer->sent.clear();
    LogCapture log;
    const SystemAddress hostile = m_ClientA;
    // The identifier and an 8-byte stamp use up all nine bytes, which leaves no inner message to
    // handle.
    m_Peer->Queue({27, 0, 0, 0, 0, 0, 0, 0, 1}, hostile);        // 9-byte time stamp
    m_Peer->Queue({201, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, hostile);  // not from the master server
    m_Peer->Queue(kClientInit, hostile);                        // a second init from a player
    m_Peer->Queue(Message({1, 0, 1, 50, 1, 1}, 129), hostile);  // a player ID to a server
    // The word after the identifier needs four bytes and only one is there. The sender is the
    // second client, so the error also shows that it did not become a player.
    m_Peer->Queue({131, 0}, m_ClientB);                         // short init
    m_Peer->Queue({}, hostile);                                  // empty
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Unhandled message 27 from 127.0.0.1:5001"));
    EXPECT_TRUE(log.Contains("Unhandled message 201 from 127.0.0.1:5001"));
    EXPECT_TRUE(log.Contains("Malformed message 131 from 127.0.0.1:5002 was dropped"));
    EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{1});
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkServer);
    EXPECT_TRUE(m_Peer->sent.empty());
    ExpectEveryPacketReleasedOnce();

    // Debug level -1 silences the leveled errors.
    log.Clear();
    m_Manager->SetDebugLevel(-1);
    m_Peer->Queue({27, 0, 0, 0, 0, 0, 0, 0, 1}, hostile);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Entries().empty());
}

// The refused cases change one thing at a time: the sender, the batch size, the batch index or the
// length. Each must leave the manager disconnected with player ID -1 and at least one log entry.
// The last part then shows that an accepted ID is not replaced by a later message.
TEST_F(NetworkManagerTest, APlayerIDMessageCountsOnlyOnceFromTheServerConnectedTo)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> message;
        bool fromServer;
    };
    // At 50 IDs a batch, index 2^28 would start at 13421772800, which no longer fits 32 bits. The
    // short case stops after two words, before the player ID.
    const Case refused[] = {
        {"from another address", Message({1, 0, 1, 50, 2, 1, 2}, 129), false},
        {"batch size 0", Message({1, 0, 1, 0, 1, 1}, 129), true},
        {"batch index 2^28", Message({1, 0, 1, 50, 1, 1u << 28}, 129), true},
        {"short", Message({1, 0}, 129), true},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Every pass connects anew, so one refused message does not influence the next case.
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, ""), 0);
        m_Peer->Queue({kNetMsgConnectionRequestAccepted}, m_Server);
        m_Peer->Queue(c.message, c.fromServer ? m_Server : m_ClientB);
        LogCapture log;
        m_Manager->NetworkFrameUpdate();
        EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
        EXPECT_EQ(m_Manager->GetPlayerID(), -1);
        EXPECT_FALSE(log.Entries().empty());
        ExpectEveryPacketReleasedOnce();
    }
    ConnectAsClient(m_Server);
    ASSERT_EQ(m_Manager->GetPeerType(), kNetworkClient);
    // Correct sender and correct form, but ID 7 and batch 9 come after ID 1 has been accepted, so
    // the ID stays 1.
    m_Peer->Queue(Message({1, 0, 7, 50, 1, 9}, 129), m_Server);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetPlayerID(), 1);
    EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{0});
}

// Three broken packets come before a good one. The counter ending at 1 shows both that none of
// them reached the handler and that they did not stop the good one.
TEST_F(NetworkManagerTest, RPCPacketsWithABadHeaderRunNothing)
{
    StartServer();
    LogCapture log;
    // The handler is a lambda without captures, so what it counts into has to be static. The reset
    // on the next line keeps the test right when it is repeated in one process.
    static int calls = 0;
    calls = 0;
    m_Peer->Registry().Register("Probe", [](const NetRPCParameters&) { ++calls; });
    BitStream good;
    BitStream parameters;
    parameters.WriteUInt32(5);
    NetRPCRegistry::WritePacket(good, "Probe", &parameters, nullptr, NetRPCRelay());
    std::vector<uint8_t> overlong = Bytes(good);
    // The header is the identifier, the name length, 5 letters of "Probe" and a 4-byte bit count
    // at bytes 7 to 10. Byte 10 is its lowest, so 32 becomes 64 while the data behind it stays 4
    // bytes.
    overlong[1 + 1 + 5 + 3] = 64;  // bit count 64, four bytes carried
    BitStream unknown;
    // The escape ends after 01 because the next letter is no hex digit. The log must show the
    // control character as readable text and not as the raw byte.
    NetRPCRegistry::WritePacket(unknown, "No\x01such", &parameters, nullptr, NetRPCRelay());
    m_Peer->Queue(overlong, m_ClientA);
    m_Peer->Queue(Bytes(unknown), m_ClientA);
    // Announces a name of 5 letters and carries one, so the packet ends inside its own header.
    m_Peer->Queue({11, 5, 'P'}, m_ClientA);
    m_Peer->Queue(Bytes(good), m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("RPC 'Probe' from 127.0.0.1:5001 claims 64 bits but carries 32"));
    EXPECT_TRUE(log.Contains("RPC 'No\\x01such' from 127.0.0.1:5001 is not registered"));
    EXPECT_TRUE(log.Contains("RPC packet from 127.0.0.1:5001 is too short for its header"));
    ExpectEveryPacketReleasedOnce();
}

// The flag is looked at between packets, not just once at the start of a frame. The handler clears
// it while the first of three packets is handled, so two stay queued, also over a further frame,
// until the flag is set again.
TEST_F(NetworkManagerTest, ClearingTheMessageQueueFlagInAHandlerLeavesTheRestQueued)
{
    StartServer();
    // The registered lambda cannot capture the fixture's member, so it reaches the manager through
    // this static, which is set anew on each run.
    static NetworkManager* manager = nullptr;
    manager = m_Manager;
    m_Peer->Registry().Register("Pause", [](const NetRPCParameters&) { manager->SetMessageQueueRunning(false); });
    BitStream pause;
    NetRPCRegistry::WritePacket(pause, "Pause", nullptr, nullptr, NetRPCRelay());
    m_Peer->Queue(Bytes(pause), m_ClientA);
    m_Peer->Queue({kNetMsgUnusedKitMessage}, m_ClientA);
    m_Peer->Queue({kNetMsgUnusedKitMessage}, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->QueuedCount(), 2u);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->QueuedCount(), 2u);
    m_Manager->SetMessageQueueRunning(true);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->QueuedCount(), 0u);
    ExpectEveryPacketReleasedOnce();
}

// A state send needs a player, an active peer and enough time since the last one. Nothing is sent
// at 100.05 but something is at 100.07, so at the default rate the interval lies between 0.05 and
// 0.07 seconds. The time of the last send starts at -1 and moves only when a send happens.
TEST_F(NetworkManagerTest, StateSendsArePacedOnRealTimeAndNeedAPlayerAndAnActivePeer)
{
    StartServer();
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetLastStateSendTime(), -1.0);  // no player yet
    Join(m_ClientA);
    // The join and the first state send fall into the same frame, because the packets are read
    // before the send is considered.
    EXPECT_FLOAT_EQ(float(m_Manager->GetLastStateSendTime()), 100.0f);
    gFakeRealTime = 100.05;
    m_Manager->NetworkFrameUpdate();
    EXPECT_FLOAT_EQ(float(m_Manager->GetLastStateSendTime()), 100.0f);
    gFakeRealTime = 100.07;
    m_Manager->NetworkFrameUpdate();
    EXPECT_FLOAT_EQ(float(m_Manager->GetLastStateSendTime()), 100.07f);
    // With the peer shut down the time stays at 100.07, although almost a second has passed.
    m_Peer->Shutdown(0);
    gFakeRealTime = 101.0;
    m_Manager->NetworkFrameUpdate();
    EXPECT_FLOAT_EQ(float(m_Manager->GetLastStateSendTime()), 100.07f);
}

// Level 0 shows neither line, level 1 the general one, level 2 also the protocol detail. The
// capture is created anew in each pass, so lines of an earlier level cannot satisfy a check.
TEST_F(NetworkManagerTest, InformationalLinesFollowTheDebugLevel)
{
    struct Case
    {
        int level;
        bool info;
        bool full;
    };
    for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}})
    {
        SCOPED_TRACE(c.level);
        LogCapture log;
        m_Manager->SetDebugLevel(c.level);
        StartServer();
        Join(m_ClientA);
        EXPECT_EQ(log.Contains("Running as server. Player ID is 0."), c.info);
        EXPECT_EQ(log.Contains("Network protocol version 1 connected"), c.full);
        // Leaves the manager disconnected, so the next pass starts a server from scratch and logs
        // its start again.
        m_Manager->Disconnect(0, true);
    }
}

// The codes keep the causes apart: -4 for an empty host list, -3 for a name that does not resolve,
// -2 for a peer that does not start. The top-level name "invalid" is reserved and never resolves,
// so the test does not depend on the network.
TEST_F(NetworkManagerTest, FailuresOfTheConnectCalls)
{
    LogCapture log;
    EXPECT_EQ(m_Manager->ConnectToIPs({}, 23466, 0, ""), -4);
    EXPECT_TRUE(log.Contains("Empty host IP list given in Connect\n"));
    EXPECT_EQ(m_Manager->Connect("server.invalid", 23466, 0, ""), -3);
    EXPECT_EQ(m_Manager->ConnectToIPs({"server.invalid"}, 23466, 0, ""), -3);
    m_Peer->startupFails = true;
    EXPECT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, ""), -2);
    EXPECT_EQ(m_Manager->InitializeServer(4, 23466, false), -2);
    EXPECT_TRUE(log.Contains("Failed to initialize network interface. Is the listen port already in use?"));
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);

    // Without a kit no peer ever starts.
    InstallNetKit(nullptr);
    // Produced after the kit is gone, so this manager has no peer to start. The fixture's manager
    // keeps the one it already has.
    NetworkManager* bare = Object::Produce<NetworkManager>();
    EXPECT_EQ(bare->InitializeServer(4, 0, false), -2);
    DeleteObject(bare);
}

// The empty entry is skipped, so three hosts give two pings and no connect yet. The first pong
// decides, whatever the order of the list: the host listed last answers first and is joined, and
// the later pong from the first host starts no second connection.
TEST_F(NetworkManagerTest, ConnectingByAListPingsEachHostAndJoinsTheFirstThatAnswers)
{
    ASSERT_EQ(m_Manager->ConnectToIPs({"127.0.0.1", "", "127.0.0.2"}, 23466, 0, "secret"), 0);
    ASSERT_EQ(m_Peer->pinged.size(), 2u);
    EXPECT_TRUE(m_Peer->connectTargets.empty());
    m_Peer->Queue({kNetMsgPong, 0, 0, 0, 0, 0, 0, 0, 0}, Address("127.0.0.2", 23466));
    m_Peer->Queue({kNetMsgPong, 0, 0, 0, 0, 0, 0, 0, 0}, m_Server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_EQ(m_Peer->connectTargets[0], Address("127.0.0.2", 23466));
}

// Closing is a request to the peer, and the player record stays until the peer reports the end of
// the connection. A second report for the same address finds no record and gets its own message.
TEST_F(NetworkManagerTest, ClosingAndLosingConnections)
{
    StartServer();
    Join(m_ClientA);
    LogCapture log;
    m_Manager->SetDebugLevel(1);
    m_Manager->CloseConnection(1, true);
    ASSERT_EQ(m_Peer->closed.size(), 1u);
    EXPECT_EQ(m_Peer->closed[0], m_ClientA);
    m_Manager->CloseConnection(5, true);
    EXPECT_TRUE(log.Contains("Couldn't close connection because the player is not connected."));
    // The record goes when the kit reports the connection gone.
    EXPECT_EQ(m_Manager->GetConnections().size(), 1u);
    m_Peer->Queue({kNetMsgDisconnectionNotification}, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("A client has disconnected from this server. Player ID 1, IP 127.0.0.1:5001"));
    EXPECT_TRUE(m_Manager->GetConnections().empty());
    m_Peer->Queue({kNetMsgConnectionLost}, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("A client which was not in the connected player list disconnected. ???"));

    // The server is still running even though its last client has left, so the security layer is
    // refused.
    m_Manager->InitializeSecurity();
    EXPECT_TRUE(log.Contains("You may not be connected when initializing security layer."));
    EXPECT_FALSE(m_Peer->security);
    m_Manager->SetIncomingPassword("pw");
    m_Manager->SetLevelPrefix(3);
    // Disconnect also clears what belongs to the session: the level prefix, the player ID, the
    // peer type and the incoming password.
    m_Manager->Disconnect(0, true);
    EXPECT_EQ(m_Manager->GetLevelPrefix(), 0);
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
    EXPECT_FALSE(m_Manager->HasIncomingPassword());
}

// BeforeQuit asks the input manager whether a quit was requested. The reset comes only with that
// flag set; it ends the server and brings the minimum back from 300 to its default of 100.
TEST_F(NetworkManagerTest, BeforeQuitResetsOnlyWhenReallyQuitting)
{
    StartServer();
    m_Manager->SetMinimumAllocatableViewIDs(300);
    m_Manager->BeforeQuit();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkServer);

    InputManager* input = Object::Produce<InputManager>();
    GlobalManagerTable& table = GetGlobalManagerTable();
    GameManager* saved = table.managers[kInputManagerSlot];
    table.managers[kInputManagerSlot] = input;
    m_Manager->BeforeQuit();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkServer);
    input->SetQuitRequested(true);
    m_Manager->BeforeQuit();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(m_Manager->GetMinimumAllocatableViewIDs(), 100);
    table.managers[kInputManagerSlot] = saved;
    DeleteObject(input);
}

// Two measurements are asked for, one runs and one waits. The waiting one starts in a frame update
// once the worker is free, so the queue moves only as long as frames run.
TEST_F(NetworkManagerTest, PingsRunOneAtATimeAndTheQueueStartsOnePerFrame)
{
    // Each measurement holds the worker a while and ends refused, so the
    // first is still running when the second is asked for.
    SetPingSocketOpenerForTests([](bool&) {
        Thread::SleepSeconds(0.3);
        return -1;
    });
    PingTime* first = new PingTime("127.0.0.1");
    PingTime* second = new PingTime("127.0.0.1");
    m_Manager->Ping(first);
    m_Manager->Ping(second);
    EXPECT_EQ(m_Manager->GetPendingPingCountForTests(), 1u);
    // One reference is the test's own, the other belongs to the waiting queue.
    EXPECT_EQ(second->GetReferenceCountForTests(), 2);
    // The worker drops its reference when it ends (done or refused).
    auto waitForWorker = [](PingTime* record) {
        for (int i = 0; i < 300 && record->GetReferenceCountForTests() > 1; ++i)
            Thread::SleepSeconds(0.01);
        return record->GetReferenceCountForTests() == 1;
    };
    ASSERT_TRUE(waitForWorker(first));
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetPendingPingCountForTests(), 0u);
    ASSERT_TRUE(waitForWorker(second));
    // Taken out only after both workers have ended, because a worker calls the opener.
    SetPingSocketOpenerForTests(nullptr);
    EXPECT_FALSE(first->GetIsDone());
    EXPECT_FALSE(second->GetIsDone());
    // Gives back the reference each record was created with. By now it is the last one, so the
    // records must not be touched afterwards.
    first->Release();
    second->Release();
}

// Deleting the manager has to deal with both kinds of record: the one being measured and the one
// still waiting. Both counts are 1 directly after the delete, with no polling, so the worker must
// have finished by then and the queue must have let go.
TEST_F(NetworkManagerTest, QueuedPingsAreReleasedWithTheManager)
{
    // The first measurement holds the worker a while (an echo on loopback
    // may otherwise end before the second is asked for, which then runs
    // instead of waiting); it ends refused.
    SetPingSocketOpenerForTests([](bool&) {
        Thread::SleepSeconds(0.3);
        return -1;
    });
    PingTime* running = new PingTime("127.0.0.1");
    PingTime* queued = new PingTime("127.0.0.1");
    m_Manager->Ping(running);
    m_Manager->Ping(queued);
    EXPECT_EQ(m_Manager->GetPendingPingCountForTests(), 1u);
    DeleteObject(m_Manager);
    // Keeps TearDown from deleting the manager again.
    m_Manager = nullptr;
    SetPingSocketOpenerForTests(nullptr);
    EXPECT_EQ(running->GetReferenceCountForTests(), 1);
    EXPECT_EQ(queued->GetReferenceCountForTests(), 1);
    EXPECT_FALSE(queued->GetIsDone());
    running->Release();
    queued->Release();
}

// The same two proxy messages are sent under three conditions, none of which is "proxy in use and
// sender is the proxy". Each must be logged as dropped exactly once, and player 1 must remain
// connected.
TEST_F(NetworkManagerTest, ProxyMessagesCountOnlyFromTheProxyInUse)
{
    StartServer();
    Join(m_ClientA);
    const SystemAddress proxy = Address("127.0.0.1", 5100);
    BitStream client;
    client.WriteUInt8(kNetMsgProxyClientMessage);
    // The relayed message names the client inside the packet, behind the identifier, and the
    // message that client is said to have sent comes last. The address must be written before the
    // inner message.
    m_ClientB.Write(client);
    client.WriteUInt8(kNetMsgDisconnectionNotification);
    std::vector<uint8_t> clientMessage(client.GetData(), client.GetData() + client.GetNumberOfBytesUsed());
    struct Case
    {
        bool useProxy;
        SystemAddress from;
    };
    // Without use-proxy, from a plain client, and from a system that is not the proxy.
    for (const Case& c : {Case{false, proxy}, Case{true, m_ClientA}, Case{true, Address("127.0.0.1", 5101)}})
    {
        m_Manager->SetUseProxy(c.useProxy);
        m_Manager->SetProxyAddress(proxy);
        LogCapture log;
        m_Peer->Queue(clientMessage, c.from);
        m_Peer->Queue({kNetMsgProxyServerInit, 0, 0, 0x5B, 0xAA}, c.from);
        m_Manager->NetworkFrameUpdate();
        EXPECT_EQ(log.Count("Dropped proxy message 135 from " + c.from.ToString() + ", which is not the proxy in use"),
                  1);
        EXPECT_EQ(log.Count("Dropped proxy message 136 from " + c.from.ToString() + ", which is not the proxy in use"),
                  1);
        EXPECT_EQ(m_Manager->GetConnections(), std::vector<int>{1});
    }
    m_Manager->SetUseProxy(false);
}

// Text that is not purely decimal, is empty, or does not fit 64 bits gives the unassigned GUID.
// 18446744073709551616 is 2^64 and would wrap to 0, and 99999999999999999999 would wrap to
// 7766279631452241919, so checking the number of digits is not enough. The last case has the value
// 1 but 21 digits and is refused too.
TEST(NetGUIDText, OnlyDecimalTextBelowTwoToTheSixtyFourIsAGUID)
{
    struct Case
    {
        const char* text;
        uint64_t value;
    };
    const uint64_t none = NetGUID::Unassigned().value;
    for (const Case& c : {Case{"12345678901234567890", 12345678901234567890ull}, Case{"0", 0},
                          Case{"18446744073709551614", 18446744073709551614ull}, Case{"18446744073709551616", none},
                          Case{"99999999999999999999", none}, Case{"-1", none}, Case{" 1", none}, Case{"1x", none},
                          Case{"", none}, Case{"000000000000000000001", none}})
        EXPECT_EQ(ParseNetGUID(c.text).value, c.value) << c.text;
}

// Connecting by GUID takes three steps: connect to the facilitator, ask it for a punch-through to
// the target, then connect to the address the outcome came from. The password is kept through the
// first two steps and used only in the third.
TEST_F(NetworkManagerTest, ConnectingByGUIDGoesThroughTheFacilitatorAndJoinsWithThePassword)
{
    const SystemAddress facilitator = Address("127.0.0.1", 50100);
    const SystemAddress server = Address("127.0.0.1", 23500);
    m_Manager->SetFacilitatorIP("127.0.0.1");
    m_Manager->SetFacilitatorPort(facilitator.port);
    m_Manager->SetDebugLevel(1);
    LogCapture log;
    ASSERT_EQ(m_Manager->ConnectToGUID(NetGUID(777), 0, "pw"), 0);
    EXPECT_TRUE(m_Manager->GetUseNat());
    EXPECT_TRUE(m_Peer->natAttached);
    EXPECT_EQ(m_Peer->natFacilitator, facilitator);
    ASSERT_EQ(m_Peer->connectTargets, std::vector<SystemAddress>{facilitator});
    // The facilitator gets an empty password; "pw" is meant for the game server.
    EXPECT_EQ(m_Peer->connectPasswords[0], "");
    EXPECT_TRUE(log.Contains("Sent connect request to facilitator at 127.0.0.1:50100\n"));

    m_Peer->connected.push_back(facilitator);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, facilitator);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Connected to facilitator at 127.0.0.1:50100\n"));
    EXPECT_TRUE(log.Contains("Doing NAT punch through to 777 using 127.0.0.1:50100\n"));
    EXPECT_EQ(m_Peer->openedNAT, std::vector<NetGUID>{NetGUID(777)});

    // An outcome for another system, or one the target side reports, joins nothing.
    m_Peer->Queue({kNetMsgNatPunchthroughSucceeded, 1}, server, NetGUID(778));
    m_Peer->Queue({kNetMsgNatPunchthroughSucceeded, 0}, server, NetGUID(777));
    m_Peer->Queue({kNetMsgNatPunchthroughSucceeded}, server, NetGUID(777));
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->connectTargets.size(), 1u);
    EXPECT_TRUE(log.Contains("Dropped a NAT punch-through outcome from 127.0.0.1:23500 that this peer did not ask for"));
    EXPECT_TRUE(log.Contains("Successfully accepted NAT punchthrough connection from 127.0.0.1:23500\n"));
    EXPECT_TRUE(log.Contains("Malformed message 74 from 127.0.0.1:23500 was dropped"));

    // The punch from the target: the client connects there with the password.
    m_Peer->Queue({kNetMsgNatPunchthroughSucceeded, 1}, server, NetGUID(777));
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:23500\n"));
    ASSERT_EQ(m_Peer->connectTargets.size(), 2u);
    EXPECT_EQ(m_Peer->connectTargets[1], server);
    EXPECT_EQ(m_Peer->connectPasswords[1], "pw");
    m_Peer->sent.clear();
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, server);
    m_Peer->Queue(Message({1, 0, 1, 50, 2, 1, 2}, 129), server);
    m_Manager->NetworkFrameUpdate();
    ASSERT_FALSE(m_Peer->sent.empty());
    EXPECT_EQ(m_Peer->sent[0].data, kClientInit);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkClient);

    // A plain connect clears the NAT setting and detaches the client.
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, ""), 0);
    EXPECT_FALSE(m_Manager->GetUseNat());
    EXPECT_FALSE(m_Peer->natAttached);
    ExpectEveryPacketReleasedOnce();
}

// Messages 69 and the lost-target one are believed only from the facilitator's address. Failed
// punches are taken from any sender here, and the target is named by the GUID that comes with the
// packet.
TEST_F(NetworkManagerTest, NatFailuresReachTheScriptsOnlyFromTheFacilitatorOrTheLayer)
{
    const SystemAddress facilitator = Address("127.0.0.1", 50100);
    const SystemAddress other = Address("127.0.0.1", 50101);
    m_Manager->SetFacilitatorIP("127.0.0.1");
    m_Manager->SetFacilitatorPort(facilitator.port);
    ASSERT_EQ(m_Manager->ConnectToGUID(ParseNetGUID("12345678901234567890"), 0, ""), 0);
    BitStream notConnected, lost;
    notConnected.WriteUInt8(kNetMsgNatTargetNotConnected);
    notConnected.WriteUInt64(12345678901234567890ull);
    lost.WriteUInt8(kNetMsgNatConnectionToTargetLost);
    lost.WriteUInt64(5);
    LogCapture log;
    m_Peer->Queue(Bytes(notConnected), other);
    m_Peer->Queue(Bytes(notConnected), facilitator);
    m_Peer->Queue(Bytes(lost), facilitator);
    // Two bytes where an 8-byte GUID belongs, so the packet is reported as malformed.
    m_Peer->Queue({kNetMsgNatTargetNotConnected, 1, 2}, facilitator);
    // The top bit of the byte after the identifier says which side reports: set for the peer that
    // started the attempt, clear for the one that received it.
    m_Peer->Queue({kNetMsgNatPunchthroughFailed, 0x80}, other, NetGUID(9));
    m_Peer->Queue({kNetMsgNatPunchthroughFailed, 0x00}, other, NetGUID(10));
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Dropped NAT message 69 from 127.0.0.1:50101, which is not the facilitator"));
    // Counted rather than searched, because the same bytes also came from the other address and
    // must not produce this line.
    EXPECT_EQ(log.Count("NAT target 12345678901234567890 not connected to NAT facilitator 127.0.0.1:50100\n"), 1u);
    EXPECT_TRUE(log.Contains("Connection to target 5 lost\n"));
    EXPECT_TRUE(log.Contains("Malformed message 69 from 127.0.0.1:50100 was dropped"));
    EXPECT_TRUE(log.Contains("Initiating NAT punchthrough attempt to target 9 failed\n"));
    EXPECT_TRUE(log.Contains("Receiving NAT punchthrough attempt from target 10 failed\n"));
    ExpectEveryPacketReleasedOnce();
}

// A server with NAT keeps a lasting connection to the facilitator. Losing it brings a new connect,
// so the targets go from one to two, and a redirect makes it three. An unreachable facilitator
// does not stop the server from starting.
TEST_F(NetworkManagerTest, ANatServerKeepsItsFacilitatorConnectionAndTakesANewOneOnARedirect)
{
    const SystemAddress facilitator = Address("127.0.0.1", 50100);
    const SystemAddress moved = Address("127.0.0.1", 50200);
    LogCapture log;
    // The default host is never looked up: the server goes on without.
    ASSERT_EQ(m_Manager->InitializeServer(4, 23466, true), 0);
    EXPECT_TRUE(log.Contains("Cannot resolve facilitator address, make sure you are connected to the internet "
                             "before attempting operations which require access to the facilitator (like connection "
                             "testing) or set the address to something accessible to you."));
    EXPECT_TRUE(log.Contains("Failed to connect to NAT facilitator\n"));
    EXPECT_TRUE(m_Peer->connectTargets.empty());

    m_Manager->SetFacilitatorIP("127.0.0.1");
    m_Manager->SetFacilitatorPort(facilitator.port);
    ASSERT_EQ(m_Manager->InitializeServer(4, 23466, true), 0);
    EXPECT_EQ(m_Peer->connectTargets, std::vector<SystemAddress>{facilitator});
    EXPECT_EQ(m_Peer->natFacilitator, facilitator);
    m_Manager->SetDebugLevel(1);
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, facilitator);
    // The acceptance and the loss are read in the same frame. The reconnect must therefore work
    // straight after the connection was made.
    m_Peer->Queue({kNetMsgConnectionLost}, facilitator);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Connected to facilitator at 127.0.0.1:50100\n"));
    EXPECT_TRUE(log.Contains("Connection lost to NAT facilitator, reconnecting.\n"));
    EXPECT_EQ(m_Peer->connectTargets.size(), 2u);

    // A new facilitator while connected to the old one: closed, then the new one.
    m_Peer->connected.push_back(facilitator);
    m_Manager->ChangeFacilitator(moved);
    EXPECT_EQ(m_Peer->closed, std::vector<SystemAddress>{facilitator});
    EXPECT_EQ(m_Peer->connectTargets.back(), moved);
    EXPECT_EQ(m_Peer->natFacilitator, moved);
    // The old one's closing is no loss to reconnect.
    m_Peer->Queue({kNetMsgDisconnectionNotification}, facilitator);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Peer->connectTargets.size(), 3u);
    EXPECT_EQ(log.Count("Connection lost to NAT facilitator, reconnecting.\n"), 1u);
}

// With a proxy in use both roles connect to the proxy and not to the server or nothing. What
// follows the acceptance differs: a client sends the server's address and password, a server sends
// an identifier and a 32-bit 1.
TEST_F(NetworkManagerTest, TheProxiedClientAndServerInitsOnTheWire)
{
    const SystemAddress proxy = Address("127.0.0.1", 10746);
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyIP("127.0.0.1");
    m_Manager->SetProxyPassword("ppw");
    // The client connects to the proxy with the proxy password and tells it the server.
    for (const char* password : {"pw", ""})
    {
        // The peer keeps adding to its records, so they are emptied for the second pass before the
        // whole lists are compared.
        m_Peer->connectTargets.clear();
        m_Peer->connectPasswords.clear();
        ASSERT_EQ(m_Manager->Connect("127.0.0.1", 23466, 0, password), 0);
        EXPECT_EQ(m_Peer->connectTargets, std::vector<SystemAddress>{proxy});
        EXPECT_EQ(m_Peer->connectPasswords, std::vector<std::string>{"ppw"});
        m_Peer->sent.clear();
        m_Peer->Queue({kNetMsgConnectionRequestAccepted}, proxy);
        m_Manager->NetworkFrameUpdate();
        ASSERT_EQ(m_Peer->sent.size(), 1u);
        EXPECT_EQ(m_Peer->sent[0].target, proxy);
        // The server's port 23466 is in both messages as 0x5B 0xAA (91 * 256 + 170). The first 11
        // bytes are equal, then the game password makes the message 22 bytes long instead of 16.
        // The proxy password is not in it, as it was already given with the connect.
        const std::vector<uint8_t> withPassword = {0x84, 0, 0, 0, 1, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0x80,
                                                   0x00, 0x00, 0x01, 0x38, 0x3B, 0x80, 0x00, 0x00, 0x00, 0x40};
        const std::vector<uint8_t> without = {0x84, 0, 0, 0, 1, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0, 0, 0, 0, 0x40};
        // The first character decides which message is expected; for the empty text it is the
        // terminating zero.
        EXPECT_EQ(m_Peer->sent[0].data, *password ? withPassword : without);
    }
    // The player-ID message comes from the proxy, which becomes the server address.
    m_Peer->Queue(Message({1, 0, 1, 50, 2, 1, 2}, 129), proxy);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkClient);
    EXPECT_EQ(m_Manager->GetServerAddress(), proxy);

    LogCapture log;
    ASSERT_EQ(m_Manager->InitializeServer(4, 23466, false), 0);
    EXPECT_EQ(m_Peer->connectTargets.back(), proxy);
    m_Peer->sent.clear();
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, proxy);
    m_Manager->NetworkFrameUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].data, (std::vector<uint8_t>{0x88, 0, 0, 0, 1}));
    EXPECT_EQ(m_Peer->sent[0].target, proxy);

    // Without use-proxy the proxy's acceptance ends the frame unanswered.
    m_Manager->SetUseProxy(false);
    m_Peer->sent.clear();
    m_Peer->Queue({kNetMsgConnectionRequestAccepted}, proxy);
    m_Peer->Queue(kClientInit, m_ClientA);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Connected to proxy server but proxy support not enabled."));
    EXPECT_TRUE(m_Peer->sent.empty());
    EXPECT_EQ(m_Peer->QueuedCount(), 1u);
}

// A proxied server gets a relay port from the proxy first, then receives its clients' messages
// wrapped in messages from the proxy. Such a player is known by the address inside the wrapper,
// while everything sent to it goes to the proxy.
TEST_F(NetworkManagerTest, AProxiedServerTakesItsRelayAndItsProxiedPlayers)
{
    const SystemAddress proxy = Address("127.0.0.1", 10746);
    const SystemAddress remote = Address("10.1.2.3", 40000);
    m_Manager->SetUseProxy(true);
    m_Manager->SetProxyIP("127.0.0.1");
    LogCapture log;
    m_Manager->SetIncomingPassword("pw");
    ASSERT_EQ(m_Manager->InitializeServer(4, 23466, false), 0);
    EXPECT_TRUE(log.Contains("This server uses an incoming password and the proxy: clients that join through the "
                             "proxy are not asked for the password."));
    m_Manager->SetDebugLevel(2);
    // The last two bytes are the relay port, high byte first. 0, 0 means that no port is
    // available; 0x5B, 0xAB is 91 * 256 + 171 = 23467. The second message succeeds although the
    // first one failed.
    m_Peer->Queue({kNetMsgProxyServerInit, 0, 0, 0, 1, 0, 0}, proxy);
    m_Peer->Queue({kNetMsgProxyServerInit, 0, 0, 0, 1, 0x5B, 0xAB}, proxy);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Proxy version 1"));
    EXPECT_TRUE(log.Contains("Failed to initialize relay service from proxy server. No available ports reported."));
    EXPECT_TRUE(log.Contains("Successfully initialized relay service from proxy server. Using port 23467."));
    // Index -2 asks for the address under which the server is reached through the relay, not for a
    // player.
    EXPECT_EQ(m_Manager->GetPort(-2), 23467);
    EXPECT_EQ(m_Manager->GetIPAddress(-2), "127.0.0.1");

    // Wraps a message the way the proxy does: the identifier, the client's address, then the
    // client's own bytes.
    auto relayed = [&](std::initializer_list<uint8_t> message) {
        BitStream out;
        out.WriteUInt8(kNetMsgProxyClientMessage);
        remote.Write(out);
        for (uint8_t byte : message)
            out.WriteUInt8(byte);
        return Bytes(out);
    };
    // Before the client joined, its relayed calls and leaving count for nothing.
    m_Peer->Queue(relayed({kNetMsgDisconnectionNotification}), proxy);
    m_Peer->Queue(relayed({kNetMsgClientInit, 0, 0, 0, 1, 0, 0, 0, 1}), proxy);
    m_Peer->Queue(relayed({kNetMsgTimestamp, 0, 0, 0, 0, 0, 0, 0, 1, 99}), proxy);
    m_Peer->Queue(relayed({kNetMsgTimestamp, 1}), proxy);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Dropped relayed message 19 for 10.1.2.3:40000, which is not a proxied player"));
    EXPECT_TRUE(log.Contains("Registering new proxied client 10.1.2.3:40000"));
    EXPECT_TRUE(log.Contains("Unhandled relayed message 99 from 127.0.0.1:10746"));
    EXPECT_TRUE(log.Contains("Malformed message 135 from 127.0.0.1:10746 was dropped"));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    // Refers into the player list, so it is valid only until the disconnect further down removes
    // the entry.
    const ConnectedPlayer& player = m_Manager->GetPlayers()[0];
    EXPECT_TRUE(player.proxied);
    EXPECT_EQ(player.address, remote);
    // Its player-ID message goes to the proxy behind the relay header.
    ASSERT_FALSE(m_Peer->sent.empty());
    EXPECT_EQ(m_Peer->sent[0].target, proxy);
    BitStream header;
    header.WriteUInt8(kNetMsgRelayToClient);
    remote.Write(header);
    header.WriteUInt8(kNetMsgPlayerIDAndBatches);
    std::vector<uint8_t> expected = Bytes(header);
    // Compares only the beginning, which is the relay header, the client's address and the inner
    // identifier. The player ID and the batches behind it are not compared.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m_Peer->sent[0].data.begin()));

    m_Manager->SetDebugLevel(1);
    // The same bytes that were dropped earlier now belong to a known player, so the record is
    // removed.
    m_Peer->Queue(relayed({kNetMsgDisconnectionNotification}), proxy);
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("A proxied client has disconnected from this server. Player ID 1, IP 10.1.2.3:40000"));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    ExpectEveryPacketReleasedOnce();
}
