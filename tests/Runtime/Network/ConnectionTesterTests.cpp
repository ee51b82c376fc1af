// The connection test in one process: the manager's and the tester's peers
// are scripted, so the tester's answers are queued by hand.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/ScriptedNetPeer.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Tests of how a connection test starts, proceeds and ends, driven through
// NetworkManager::TestConnection. A test starts with that call, advances when a packet is queued
// on a scripted peer and NetworkFrameUpdate runs, and is read back by calling TestConnection
// again, where -1 means still undecided and -2 an error. The globals here stand in for the time
// and the machine's network interfaces. They outlast a single test, so SetUp resets them, and a
// test changes them before the call that should see the change.
double gClock = 0.0;
double FakeClock()
{
    return gClock;
}

bool gPublic = false;
bool ListInterfaces(std::vector<InterfaceAddress>& out)
{
    InterfaceAddress entry;
    entry.name = "test0";
    entry.up = entry.hasAddress = entry.ipv4 = true;
    inet_pton(AF_INET, gPublic ? "203.0.113.5" : "192.168.1.20", &entry.address);
    out.push_back(entry);
    return true;
}

SystemAddress Address(const char* text, uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress(text);
    address.port = port;
    return address;
}

class ConnectionTesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallNetKit(&m_Kit);
        // Time moves only when a test adds to gClock, so timeouts are exact and need no waiting.
        gClock = 1000.0;
        gPublic = false;
        ConnectionTester::SetClockForTests(&FakeClock);
        SetInterfaceListerForTests(&ListInterfaces);
        // The kit, clock and interface lister are installed before this, because the manager's
        // peer has to come from the kit for m_Kit.last to name it.
        m_Manager = Object::Produce<NetworkManager>();
        ASSERT_NE(m_Manager, nullptr);
        m_Peer = m_Kit.last;
        m_Manager->SetDebugLevel(0);
        m_Manager->SetConnectionTesterAddress("127.0.0.1", 23467);
        // Setting the tester address made the kit hand out a second peer, so last now names the
        // tester's. Reading it earlier would give the manager's own peer, which the next assertion
        // rules out.
        m_TesterPeer = m_Kit.last;
        ASSERT_NE(m_TesterPeer, m_Peer);
    }
    void TearDown() override
    {
        // The manager goes first, while the kit, clock and lister it was using are still in place.
        DeleteObject(m_Manager);
        InstallNetKit(nullptr);
        ConnectionTester::SetClockForTests(nullptr);
        SetInterfaceListerForTests(nullptr);
    }
    // The tester's peer gets a packet and the frame runs.
    void FromTester(const std::vector<uint8_t>& data)
    {
        m_TesterPeer->Queue(data, m_Tester);
        m_Manager->NetworkFrameUpdate();
    }

    ScriptedNetKit m_Kit;
    NetworkManager* m_Manager = nullptr;
    ScriptedNetPeer* m_Peer = nullptr;
    // Taken once in SetUp and used for the whole test, so it relies on later address or port
    // changes keeping the same peer.
    ScriptedNetPeer* m_TesterPeer = nullptr;
    const SystemAddress m_Tester = Address("127.0.0.1", 23467);
};
} // namespace

TEST(ConnectionTesterRequests, TheConnectionTestRequestCarriesThePortAsABigEndianInt32)
{
    BitStream stream;
    ConnectionTester::WriteConnectionTestRequest(stream, 23466);
    std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    // One identifier byte, then the port in four bytes, highest first: 23466 is 0x5BAA, giving 00
    // 00 5B AA.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFD, 0x00, 0x00, 0x5B, 0xAA}));
}

TEST_F(ConnectionTesterTest, TheNatTypeBecomesTheResultAndInvalidTypesAreErrors)
{
    struct Case
    {
        std::vector<uint8_t> answer;
        int result;
    };
    // Each answer is a whole packet: identifier 108, then the NAT type. Types 1 to 4 map to 7, 8,
    // 5 and 6, not in numeric order. 0, 5 and 255 lie outside the range, and the last packet has
    // no type byte at all; these four must give -2.
    const Case cases[] = {{{108, 1}, 7}, {{108, 2}, 8}, {{108, 3}, 5}, {{108, 4}, 6},
                          {{108, 0}, -2}, {{108, 5}, -2}, {{108, 255}, -2}, {{108}, -2}};
    for (const Case& c : cases)
    {
        // Setting the address again, even to the same value, drops the previous result. The clock
        // stands still in this loop, so it also lifts the wait that follows an error; without it
        // the cases after the first -2 could not start.
        m_Manager->SetConnectionTesterAddress("127.0.0.1", 23467);
        m_TesterPeer->connectTargets.clear();
        m_TesterPeer->sent.clear();
        EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
        ASSERT_EQ(m_TesterPeer->connectTargets.size(), 1u);
        EXPECT_EQ(m_TesterPeer->connectTargets[0], m_Tester);
        FromTester({kNetMsgConnectionRequestAccepted});
        ASSERT_EQ(m_TesterPeer->sent.size(), 1u);
        EXPECT_EQ(m_TesterPeer->sent[0].data[0], kNetMsgNatTypeDetectionRequest);
        EXPECT_EQ(m_TesterPeer->sent[0].target, m_Tester);
        LogCapture log;
        FromTester(c.answer);
        // Reads the stored result without starting a new test. The failure text shows the NAT type
        // sent, or -1 for the packet without one.
        EXPECT_EQ(m_Manager->TestConnection(false, false), c.result) << int(c.answer.size() > 1 ? c.answer[1] : -1);
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), c.result == -2);
        EXPECT_FALSE(m_TesterPeer->IsActive());
    }
}

TEST_F(ConnectionTesterTest, APublicAddressWithoutServerGivesFourOnTheNextFrame)
{
    gPublic = true;
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_TRUE(m_TesterPeer->connectTargets.empty());
    // No tester is contacted for this result, yet it is set by the frame update and not by the
    // call that started the test, which still answers -1.
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->TestConnection(false, false), 4);
    // Unforced calls keep the stored result and start nothing.
    EXPECT_EQ(m_Manager->TestConnection(false, false), 4);
    EXPECT_TRUE(m_TesterPeer->connectTargets.empty());
}

TEST_F(ConnectionTesterTest, AServerAsksForTheConnectBackAndIsReachedOrBlocked)
{
    gPublic = true;
    // The running server is what separates this from the previous test: the address is public in
    // both, but now there is a port to reach, so the tester is contacted. Port 23466 reappears in
    // the request bytes checked below.
    ASSERT_EQ(m_Manager->InitializeServer(4, 23466, false), 0);
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    ASSERT_EQ(m_TesterPeer->connectTargets.size(), 1u);
    FromTester({kNetMsgConnectionRequestAccepted});
    ASSERT_EQ(m_TesterPeer->sent.size(), 1u);
    EXPECT_EQ(m_TesterPeer->sent[0].data, (std::vector<uint8_t>{0xFD, 0x00, 0x00, 0x5B, 0xAA}));
    // The tester's connect-back reaches the main peer and makes no player.
    m_Peer->Queue({kNetMsgNewIncomingConnection}, m_Tester);
    m_Manager->NetworkFrameUpdate();
    EXPECT_EQ(m_Manager->TestConnection(false, false), 2);
    // Mode 0 means no test is running; a NAT test in progress shows 1 further down.
    EXPECT_EQ(m_Manager->GetConnectionTesterForTests()->GetTestMode(), 0);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());

    // The port is unchanged, but setting it discards the stored 2, so the next unforced call
    // starts a second test.
    m_Manager->SetConnectionTesterPort(23467);
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    FromTester({kNetMsgConnectionRequestAccepted});
    FromTester({kNetMsgConnectionTestFailed});
    EXPECT_EQ(m_Manager->TestConnection(false, false), 3);
}

TEST_F(ConnectionTesterTest, ASilentTesterTimesOutAndTheErrorBlocksNewTestsForTenSeconds)
{
    EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
    EXPECT_EQ(m_TesterPeer->connectTargets.size(), 1u);
    // A running test answers -1 without a second attempt.
    EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
    EXPECT_EQ(m_TesterPeer->connectTargets.size(), 1u);
    // The clock goes from 1000 to 1010.5 with no packet queued, so the frame update has to notice
    // the timeout by itself.
    gClock += 10.5;
    LogCapture log;
    m_Manager->NetworkFrameUpdate();
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    EXPECT_EQ(m_Manager->TestConnection(false, false), -2);
    gClock += 10.0;
    // The wait counts from the error at 1010.5, not from the start of the test. At 1020.5 exactly
    // ten seconds have passed and the call is still refused; at 1021.5 it connects again.
    EXPECT_EQ(m_Manager->TestConnection(true, true), -2);
    EXPECT_EQ(m_TesterPeer->connectTargets.size(), 1u);
    gClock += 1.0;
    EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
    EXPECT_EQ(m_TesterPeer->connectTargets.size(), 2u);
}

TEST_F(ConnectionTesterTest, TheTestersFailuresEndTheTestWithAnError)
{
    const uint8_t failures[] = {kNetMsgConnectionAttemptFailed, kNetMsgNoFreeIncomingConnections,
                                kNetMsgDisconnectionNotification, kNetMsgConnectionLost, kNetMsgConnectionBanned};
    for (uint8_t failure : failures)
    {
        // Clears the error left by the previous failure, which would otherwise block the next test
        // since no time passes.
        m_Manager->SetConnectionTesterAddress("127.0.0.1", 23467);
        EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
        FromTester({failure});
        EXPECT_EQ(m_Manager->TestConnection(false, false), -2) << int(failure);
        EXPECT_EQ(m_Manager->GetConnectionTesterForTests()->GetTestMode(), 0) << int(failure);
    }
    // An unknown message is reported and changes nothing.
    m_Manager->SetConnectionTesterAddress("127.0.0.1", 23467);
    m_Manager->SetDebugLevel(1);
    EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
    LogCapture log;
    FromTester({200, 1, 2});
    EXPECT_TRUE(log.Contains("ConnectionTester received invalid message type 200 from 127.0.0.1:23467"));
    // Still mode 1: the unknown packet neither ended the test nor stored a result.
    EXPECT_EQ(m_Manager->GetConnectionTesterForTests()->GetTestMode(), 1);
}

TEST_F(ConnectionTesterTest, TheTesterAddressKeepsItsPortAndTheDefaultHostIsNeverLookedUp)
{
    EXPECT_EQ(m_Manager->GetConnectionTesterIP(), "127.0.0.1");
    // Changing the host takes a port as well, so the current one is passed back in to keep it.
    m_Manager->SetConnectionTesterAddress("127.0.0.2", m_Manager->GetConnectionTesterPort());
    EXPECT_EQ(m_Manager->GetConnectionTesterPort(), 23467);
    NetworkManager* fresh = Object::Produce<NetworkManager>();
    EXPECT_EQ(fresh->GetConnectionTesterPort(), 10737);
    LogCapture log;
    // The error comes straight from the starting call, with no -1 and no frame in between, because
    // a manager whose tester address was never set has nothing to connect to.
    EXPECT_EQ(fresh->TestConnection(true, true), -2);
    EXPECT_TRUE(log.Contains("Cannot resolve connection tester address, you must be connected to the internet before "
                             "performing this or set the address to something accessible to you."));
    // TearDown deletes only m_Manager, so this second manager is deleted here, while the kit is
    // still installed.
    DeleteObject(fresh);
}
