// Network managers and raw layer peers in one process, over ENet on the
// loopback address.

#include <string>
#include <vector>

#include "LoopbackFixture.h"
#include "Runtime/Network/NetRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Adds a server manager to the loopback peers. The managers act only when Pump runs their frames,
// while raw peers are read through WaitFor, so a test must alternate the two to let both sides
// progress.
class ManagerOverENetTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // Installed before the server is initialized, so that managers and raw peers work on the
        // same kit.
        InstallNetKit(&m_Kit);
        m_Server = Object::Produce<NetworkManager>();
        ASSERT_EQ(m_Server->InitializeServer(4, 0, false), 0);
        // The server was started with port 0, so the port it really got is read back here and used
        // by each connection in the tests.
        m_Port = uint16_t(m_Server->GetLocalPort());
        ASSERT_NE(m_Port, 0);
    }
    void TearDown() override
    {
        // m_Client stays null in tests that create no client manager. Both managers are deleted
        // while the kit is still installed, and only then is it taken away.
        for (NetworkManager* manager : {m_Server, m_Client})
            if (manager != nullptr)
                DeleteObject(manager);
        InstallNetKit(nullptr);
    }

    // Runs frames of the managers until the condition holds or the time is up.
    template <class Condition>
    bool Pump(Condition condition, int timeoutMs = 3000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The server's frame runs first and the condition is tested after both frames, so at
            // least one frame has run before a test can pass. An answer from one manager to the
            // other may need several rounds.
            m_Server->NetworkFrameUpdate();
            if (m_Client != nullptr)
                m_Client->NetworkFrameUpdate();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A raw layer peer past its handshake with the server.
    std::unique_ptr<NetPeer> Hostile()
    {
        std::unique_ptr<NetPeer> peer = StartPeer(2, 0);
        EXPECT_TRUE(peer->Connect("127.0.0.1", m_Port, nullptr, 0, 12, 500));
        // No frame of m_Server runs during this wait, so the acceptance has to come from the layer
        // and not from the manager. The manager learns of the peer in a later Pump.
        EXPECT_TRUE(WaitFor(*peer, kNetMsgConnectionRequestAccepted));
        return peer;
    }
    void Send(NetPeer& peer, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(peer.Send(bytes.data(), bytes.size(), kNetPriorityHigh, kNetReliableOrdered, 0, Loopback(m_Port),
                              false));
    }

    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
    uint16_t m_Port = 0;
};

std::vector<uint8_t> Words(uint8_t identifier, std::initializer_list<uint32_t> words)
{
    // One identifier byte, then four bytes for each word: six words give 1 + 6 * 4 = 25 bytes.
    BitStream stream;
    stream.WriteUInt8(identifier);
    for (uint32_t word : words)
        stream.WriteUInt32(word);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST_F(ManagerOverENetTest, AClientJoinsGetsItsBatchesAndLeaves)
{
    m_Client = Object::Produce<NetworkManager>();
    ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Port, 0, ""), 0);
    // The two sides finish joining in different frames, so both are awaited before either one is
    // checked.
    ASSERT_TRUE(Pump([&] { return m_Client->IsClient() && m_Server->GetConnections().size() == 1; }));
    EXPECT_EQ(m_Client->GetPlayerID(), 1);
    // Index 0 is the server as seen by the client, and 1 is the client as seen by the server,
    // matching the player ID above.
    EXPECT_EQ(m_Client->GetGUID(0), m_Server->GetLocalGUID());
    EXPECT_EQ(m_Server->GetGUID(1), m_Client->GetLocalGUID());
    EXPECT_EQ(m_Server->GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(m_Server->GetPort(1), m_Client->GetLocalPort());
    EXPECT_EQ(m_Client->GetExternalPort(), m_Client->GetLocalPort());
    EXPECT_GE(m_Client->GetAveragePing(0), 0);

    // Uses up 100 IDs, enough to make the client ask the server for more while the loop runs. The
    // requests are answered only once frames run, hence the Pump that waits for the count of open
    // requests to reach 0.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(m_Client->AllocateViewID(), NetworkViewID::Unassigned());
    ASSERT_TRUE(Pump([&] { return m_Client->GetAllocator().GetRequestedBatches() == 0; }));
    NetworkViewID next = m_Client->AllocateViewID();
    // ID 150 is outside the batches given at the join, as the next test finds it without an owner
    // after a join alone. Getting it here, with the server naming player 1 as owner, shows that a
    // requested batch arrived and was recorded on both sides.
    EXPECT_EQ(next, NetworkViewID::Allocated(150));
    EXPECT_EQ(m_Server->GetViewIDOwner(next), 1);

    m_Client->Disconnect(200, true);
    EXPECT_TRUE(Pump([&] { return m_Server->GetConnections().empty(); }));
}

TEST_F(ManagerOverENetTest, AHostilePeerAfterItsHandshakeChangesNothing)
{
    LogCapture log;
    std::unique_ptr<NetPeer> hostile = Hostile();
    // This counts connections of the layer; the peer is no player yet, because it has not sent its
    // 131.
    ASSERT_TRUE(Pump([&] { return m_Server->GetPeer()->NumberOfConnections() == 1; }));
    Send(*hostile, {27, 0, 0, 0, 0, 0, 0, 0, 1});
    Send(*hostile, {201, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The join message with version 1, sent twice. The first makes the peer player 1; the repeat
    // must bring neither a second player nor a second 129, which the checks on the connections and
    // on joins confirm.
    Send(*hostile, {131, 0, 0, 0, 1});
    Send(*hostile, {131, 0, 0, 0, 1});
    // 129 is the message that gives a player its ID, and it travels from server to client. Here a
    // client sends it to the server, which must refuse it and keep its role and its players.
    Send(*hostile, Words(129, {1, 0, 1, 0, 1, 1}));
    Send(*hostile, Words(129, {1, 0, 1, 50, 1, 1u << 28}));
    BitStream lying;
    NetRPCRegistry::WritePacket(lying, "__RPCRequestViewIDBatch", nullptr, nullptr, NetRPCRelay());
    std::vector<uint8_t> overlong(lying.GetData(), lying.GetData() + lying.GetNumberOfBytesUsed());
    // The call was written without parameters, so only its last byte is changed and the rest stays
    // well formed.
    overlong.back() = 200;  // 200 bits, none carried
    Send(*hostile, overlong);
    BitStream unknown;
    NetRPCRegistry::WritePacket(unknown, "Unknown", nullptr, nullptr, NetRPCRelay());
    Send(*hostile, std::vector<uint8_t>(unknown.GetData(), unknown.GetData() + unknown.GetNumberOfBytesUsed()));
    ASSERT_TRUE(Pump([&] { return log.Count("Failed receiving RPC batch index") > 0 || log.Entries().size() >= 7; }));
    // The condition never holds, so this just runs frames for 200 ms and its result is ignored.
    // Messages still on their way get their chance to do harm before the state is checked.
    Pump([] { return false; }, 200);

    bool unhandled27 = false, unhandled201 = false, refusedJoin = false;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        // rfind with position 0 matches only at the start of the message. The text stops at the
        // colon because the peer's port differs from run to run.
        unhandled27 |= entry.message.rfind("Unhandled message 27 from 127.0.0.1:", 0) == 0;
        unhandled201 |= entry.message.rfind("Unhandled message 201 from 127.0.0.1:", 0) == 0;
        refusedJoin |= entry.message.find("Player ID message from 127.0.0.1:") == 0;
    }
    EXPECT_TRUE(unhandled27);
    EXPECT_TRUE(unhandled201);
    EXPECT_TRUE(refusedJoin);
    EXPECT_EQ(m_Server->GetConnections(), std::vector<int>{1});
    EXPECT_EQ(m_Server->GetPeerType(), kNetworkServer);
    // The lying call ran nothing: only the player's two join batches are owned.
    EXPECT_EQ(m_Server->GetViewIDOwner(NetworkViewID::Allocated(150)), -1);
    // The peer got its player-ID message once, and no batch.
    std::vector<ReceivedPacket> got = Drain(*hostile, 100);
    size_t joins = 0;
    for (const ReceivedPacket& packet : got)
    {
        joins += packet.data[0] == 129;
        EXPECT_NE(packet.data[0], 11);
    }
    EXPECT_EQ(joins, 1u);
}

TEST_F(ManagerOverENetTest, AnOverlongHelloPasswordReachesNothing)
{
    LogCapture log;
    std::unique_ptr<NetPeer> hostile = StartPeer(2, 0);
    // 70000 characters are more than a 16-bit length can express, the largest being 65535. Connect
    // still returns true, so the refusal has to show up later, as a missing acceptance.
    std::string password(70000, 'p');
    ASSERT_TRUE(hostile->Connect("127.0.0.1", m_Port, password.data(), int(password.size()), 4, 500));
    EXPECT_FALSE(WaitFor(*hostile, kNetMsgConnectionRequestAccepted, nullptr, 1000));
    // Gives the manager frames in which it would take up a connection, so that the empty lists
    // below mean something.
    Pump([] { return false; }, 300);
    EXPECT_TRUE(m_Server->GetConnections().empty());
    EXPECT_EQ(m_Server->GetPeer()->NumberOfConnections(), 0);
    bool dropped = false;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        dropped |= entry.message.rfind("Dropped a malformed handshake message", 0) == 0;
        // The password is one repeated letter, so a run of five would reveal even a short piece of
        // it in the log.
        EXPECT_EQ(entry.message.find("ppppp"), std::string::npos);
    }
    EXPECT_TRUE(dropped);
}
