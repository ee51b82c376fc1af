// The connection test against the project's tester program on loopback: a
// NAT test reports the type the program answers, and a server with a public
// address (injected) is reached by the program's connect-back.

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "LoopbackFixture.h"
#include "tests/Support/ServiceProcess.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tools/NetServices/ConnectionTesterService.h"

namespace
{
// Takes the place of the machine's interface list. It offers one IPv4 interface that is up, with
// an address that is neither private nor loopback, so the tests see a public address on whatever
// machine they run.
bool ListPublicInterface(std::vector<InterfaceAddress>& out)
{
    InterfaceAddress entry;
    entry.name = "test0";
    entry.up = entry.hasAddress = entry.ipv4 = true;
    inet_pton(AF_INET, "203.0.113.5", &entry.address);
    out.push_back(entry);
    return true;
}

class ConnectionTesterServiceTest : public LoopbackFixture
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The kit goes in before the manager is produced, and TearDown deletes the manager before
        // taking the kit out, so the manager exists only while a kit is installed.
        InstallNetKit(&m_Kit);
        m_Manager = Object::Produce<NetworkManager>();
    }
    void TearDown() override
    {
        DeleteObject(m_Manager);
        InstallNetKit(nullptr);
        // Some tests install ListPublicInterface; clearing it here keeps it from reaching the next
        // test.
        SetInterfaceListerForTests(nullptr);
    }
    // Frames until the stored result is no longer -1.
    int ResultAfterFrames(int timeoutMs = 8000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int result = -1;
        // -1 means the test is still running. If the deadline passes first, -1 is returned, so the
        // caller's comparison fails instead of the loop running forever.
        while (result == -1 && std::chrono::steady_clock::now() < deadline)
        {
            m_Manager->NetworkFrameUpdate();
            result = m_Manager->TestConnection(false, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    NetworkManager* m_Manager = nullptr;
};
} // namespace

TEST(ConnectionTesterServiceRequests, RequestsAreReadWholeOrDropped)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool valid;
    };
    // A request is exactly five bytes: 253 and a big-endian 32-bit port, so 0x5B, 0xAA gives 91 *
    // 256 + 170 = 23466. Refused are one byte too few, one too many, port 0, and values above
    // 65535, such as 0, 1, 0, 0, which is 65536.
    const Case tests[] = {{{253, 0, 0, 0x5B, 0xAA}, true},   {{253, 0, 0, 0x5B}, false},
                          {{253, 0, 0, 0x5B, 0xAA, 1}, false}, {{253, 0, 0, 0, 0}, false},
                          {{253, 0, 1, 0, 0}, false},          {{253, 0xFF, 0xFF, 0xFF, 0xFF}, false}};
    for (const Case& c : tests)
    {
        int port = 0;
        EXPECT_EQ(ReadConnectionTestRequest(c.bytes.data(), c.bytes.size(), port), c.valid) << c.bytes.size();
        if (c.valid)
        {
            EXPECT_EQ(port, 23466);
        }
    }
    SystemAddress reported;
    // Here the port takes only two bytes, after 107 and four address bytes. Seven bytes are
    // needed; six are refused below.
    const std::vector<uint8_t> nat = {107, 1, 2, 3, 4, 0x5B, 0xAA};
    EXPECT_TRUE(ReadNatTypeRequest(nat.data(), nat.size(), reported));
    EXPECT_EQ(reported.port, 23466);
    EXPECT_FALSE(ReadNatTypeRequest(nat.data(), nat.size() - 1, reported));
}

TEST_F(ConnectionTesterServiceTest, TheNatTypeTheProgramAnswersBecomesTheResult)
{
    struct Case
    {
        const char* natType;  // null: the program's own probe
        int result;
    };
    // On loopback the probe sees the address the client reports: no NAT,
    // which is no valid NAT type.
    const Case cases[] = {{"1", 7}, {"2", 8}, {"3", 5}, {"4", 6}, {"0", -2}, {"5", -2}, {nullptr, -2}};
    for (const Case& c : cases)
    {
        ServiceProcess tester;
        std::vector<std::string> options;
        if (c.natType != nullptr)
            options = {"--nat-type", c.natType};
        ASSERT_TRUE(tester.Start(NIVEX_CONNECTION_TESTER, options));
        m_Manager->SetConnectionTesterAddress("127.0.0.1", tester.Port());
        // Made anew for each case, so a message logged in one cannot count for the next.
        LogCapture log;
        // The manager is shared by the cases and has the previous result, so this call must start
        // a new test and answer -1; otherwise the loop would stop at once with the old number.
        EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
        EXPECT_EQ(ResultAfterFrames(), c.result) << (c.natType ? c.natType : "probe");
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), c.result == -2);
        EXPECT_EQ(tester.Stop(), 0);
    }
}

TEST_F(ConnectionTesterServiceTest, AServerWithAPublicAddressIsReachedByTheConnectBack)
{
    SetInterfaceListerForTests(&ListPublicInterface);
    ServiceProcess tester;
    ASSERT_TRUE(tester.Start(NIVEX_CONNECTION_TESTER, {}));
    m_Manager->SetConnectionTesterAddress("127.0.0.1", tester.Port());
    // Without a server: 4 on the next frame, nothing asked of the program.
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_EQ(ResultAfterFrames(), 4);

    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    m_Manager->SetConnectionTesterPort(tester.Port());
    // The 4 from before must not be handed back: with a server running, the call answers -1 again
    // and the new test ends in 2.
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_EQ(ResultAfterFrames(), 2);
    // The program's connect-back must not show up as a player.
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    EXPECT_EQ(tester.Stop(), 0);
}

TEST_F(ConnectionTesterServiceTest, AConnectBackThatFindsNoServerAnswers254)
{
    SetInterfaceListerForTests(&ListPublicInterface);
    ServiceProcess tester;
    ASSERT_TRUE(tester.Start(NIVEX_CONNECTION_TESTER, {}));
    // A server peer whose port answers nothing: the request names a port
    // where nobody listens.
    std::unique_ptr<NetPeer> client = StartPeer(2, 0);
    ASSERT_TRUE(client->Connect("127.0.0.1", tester.Port(), nullptr, 0, 12, 500));
    ASSERT_TRUE(WaitFor(*client, kNetMsgConnectionRequestAccepted));
    std::unique_ptr<NetPeer> silent = StartPeer(2, 0);
    // Read while the peer still holds the port; after Shutdown the peer no longer listens there.
    uint16_t closedPort = silent->GetInternalID().port;
    silent->Shutdown(0);
    BitStream request;
    ConnectionTester::WriteConnectionTestRequest(request, closedPort);
    ASSERT_TRUE(client->Send(request, kNetPriorityHigh, kNetReliable, 0, Loopback(tester.Port()), false));
    EXPECT_TRUE(WaitFor(*client, kNetMsgConnectionTestFailed, nullptr, 6000));
    EXPECT_EQ(tester.Stop(), 0);
}
