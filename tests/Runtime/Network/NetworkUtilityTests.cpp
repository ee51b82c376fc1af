/*
 * Exercises the address helpers and the ping code through replaceable seams, so the results depend
 * little on the host. The fixture installs a lister that hands out a global interface list, which
 * each address test fills before it asks for the addresses, and puts the probe target back
 * afterwards. The ping tests check the request and reply bytes on their own. They then run the
 * worker directly on the test's thread with a reference-counted record, whose done flag, time and
 * count show which path it took.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "Runtime/Network/NetworkUtility.h"
#include "tests/Support/LogCapture.h"

namespace
{
// ListTestInterfaces copies this list at each call, so a test can change it between two queries
// and the next query sees the change.
std::vector<InterfaceAddress> gInterfaces;

bool ListTestInterfaces(std::vector<InterfaceAddress>& out)
{
    out = gInterfaces;
    return true;
}

// With ipv4 false the entry still carries the parsed address, so the flag alone tells the list
// code to skip it.
InterfaceAddress Interface(const char* address, bool up = true, bool ipv4 = true)
{
    InterfaceAddress entry;
    entry.name = "test0";
    entry.up = up;
    entry.hasAddress = true;
    entry.ipv4 = ipv4;
    inet_pton(AF_INET, address, &entry.address);
    return entry;
}

uint32_t HostOrder(const char* address)
{
    in_addr parsed;
    inet_pton(AF_INET, address, &parsed);
    return ntohl(parsed.s_addr);
}

class NetworkUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override { SetInterfaceListerForTests(&ListTestInterfaces); }
    void TearDown() override
    {
        SetInterfaceListerForTests(nullptr);
        // The probe target has no null reset here, so TearDown writes an explicit address and
        // port. Otherwise the broadcast target set by one test would still be in force for the
        // next.
        SetLocalIPProbeForTests(htonl((198u << 24) | (51u << 16) | (100u << 8) | 1u), 80);
        gInterfaces.clear();
    }
};
} // namespace

TEST_F(NetworkUtilityTest, PrivateRangesLeaveTheirFirstAndLastAddressesPublic)
{
    struct Case
    {
        const char* address;
        bool isPrivate;
    };
    const Case cases[] = {{"10.0.0.0", false},     {"10.255.255.255", false}, {"203.0.113.5", false},
                          {"10.0.0.1", true},      {"192.168.1.20", true},    {"172.16.0.1", true},
                          {"172.32.0.1", false},   {"169.254.3.4", true},     {"127.0.0.1", true},
                          {"127.0.0.2", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPrivateAddress(HostOrder(c.address)), c.isPrivate) << c.address;
}

TEST_F(NetworkUtilityTest, TheListKeepsTenUsableAddressesWithoutLoopbackOrDownInterfaces)
{
    // These three entries must take up no slot: one is loopback, one is down and one is not IPv4.
    // The first usable entry therefore lands at index 0.
    gInterfaces.push_back(Interface("127.0.0.1"));
    gInterfaces.push_back(Interface("10.1.1.1", false));
    gInterfaces.push_back(Interface("10.1.1.2", true, false));
    // Twelve usable entries exceed the limit of ten, so the last two are dropped rather than
    // written past the array.
    for (int i = 0; i < 12; ++i)
        gInterfaces.push_back(Interface(("10.0.0." + std::to_string(i + 1)).c_str()));
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    ASSERT_EQ(GetIPs(addresses), 10);
    EXPECT_STREQ(addresses[0], "10.0.0.1");
    EXPECT_STREQ(addresses[9], "10.0.0.10");
}

TEST_F(NetworkUtilityTest, PublicAddressAndLocalAddressFallBackToTheList)
{
    gInterfaces = {Interface("127.0.0.1"), Interface("192.168.1.20")};
    EXPECT_FALSE(HavePublicAddress());
    // A connect to the broadcast address without permission fails.
    SetLocalIPProbeForTests(htonl(0xFFFFFFFFu), 80);
    // With the probe failing, the answer comes from the list, where the loopback entry at index 0
    // is passed over.
    EXPECT_EQ(GetLocalIP(), "192.168.1.20");
    gInterfaces.insert(gInterfaces.begin(), Interface("203.0.113.5"));
    EXPECT_TRUE(HavePublicAddress());
    gInterfaces.clear();
    EXPECT_FALSE(HavePublicAddress());
    // An empty list yields the text of the zero address, not an empty string.
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
}

namespace
{
// The flag is written even though opening fails, so the caller does not read an unset value.
int RefuseSocket(bool& rawSocket)
{
    rawSocket = false;
    return -1;
}
} // namespace

TEST(PingTest, TheEchoRequestCarriesItsChecksumInMachineOrder)
{
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    // On a little-endian machine the 16-bit words are 0x0008, 27 times 0x5858 and a last 0x0058.
    // They add up to 0x951A8, which folds to 0x51B1; its complement 0xAE4E is stored low byte
    // first.
    EXPECT_EQ(request[2], 0x4E);
    EXPECT_EQ(request[3], 0xAE);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(request[i], 0) << i;
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ(request[i], 'X') << i;
    EXPECT_EQ(request[63], 0);
}

TEST(PingTest, OnlyAnEchoReplyAnswers)
{
    // A 20-byte IPv4 header, then the ICMP message's type and code.
    auto withHeader = [](uint8_t type, uint8_t headerWords, size_t length) {
        std::vector<uint8_t> bytes(length, 0);
        // The high four bits hold IP version 4 and the low four the header length in 32-bit words,
        // so 5 means 20 bytes.
        bytes[0] = uint8_t(0x40 | headerWords);
        if (length > size_t(headerWords) * 4)
            bytes[size_t(headerWords) * 4] = type;
        return bytes;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool raw;
        bool answers;
        const char* what;
    };
    // A raw socket delivers the IP header too, so 8 ICMP bytes must follow it: 20 + 8 = 28 passes
    // and 27 fails. A datagram socket delivers the ICMP message from byte 0.
    const Case cases[] = {
        {withHeader(0, 5, 28), true, true, "echo reply behind its IP header"},
        {withHeader(0, 6, 32), true, true, "echo reply behind an IP header with options"},
        {withHeader(8, 5, 28), true, false, "our own echo request seen on loopback"},
        {withHeader(3, 5, 28), true, false, "destination unreachable"},
        {withHeader(0, 5, 27), true, false, "reply cut short"},
        {withHeader(0, 2, 28), true, false, "header length below the minimum"},
        {std::vector<uint8_t>(8, 0), false, true, "echo reply of a datagram socket"},
        {std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}, false, false, "echo request of a datagram socket"},
        {std::vector<uint8_t>{0, 0, 0}, false, false, "three bytes"},
        {std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0}, false, false, "reply with a code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEchoReply(c.bytes.data(), c.bytes.size(), c.raw), c.answers) << c.what;
}

TEST(PingTest, TheWorkerMeasuresLoopbackOrTakesTheRefusalPath)
{
    PingTime* record = new PingTime("127.0.0.1");
    // This reference keeps the record readable after PingWorker returns. The count of 1 checked
    // below is the one given back by the last Release.
    record->Retain();
    testing::internal::CaptureStderr();
    PingWorker(record);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(record->GetReferenceCountForTests(), 1);
    // Whether a process may open a ping socket depends on the system, so both outcomes are valid
    // and each has its own expectations.
    if (SystemAllowsPingSocket())
    {
        EXPECT_TRUE(record->GetIsDone()) << errors;
        EXPECT_GE(record->GetTime(), 0) << errors;
        EXPECT_LT(record->GetTime(), 1000);
    }
    else
    {
        EXPECT_NE(errors.find("Ping: Error creating socket"), std::string::npos) << errors;
        EXPECT_FALSE(record->GetIsDone());
    }
    EXPECT_EQ(record->GetIP(), "127.0.0.1");
    record->Release();
}

TEST(PingTest, FailuresBeforeSendingLeaveTheRecordNotDone)
{
    struct Case
    {
        const char* ip;
        bool refuseSocket;
        const char* message;
    };
    const Case cases[] = {
        {"", false, "No IP present in PingTime structure."},
        {"127.0.0.1", true, "Ping: Error creating socket"},
        {"not an address", false, "Ping: Error during connect"},
    };
    for (const Case& c : cases)
    {
        // A case that needs a real socket is skipped where the system grants none. The empty
        // address fails before a socket is opened and the refusal case brings its own opener, so
        // those two run everywhere.
        if (!c.refuseSocket && std::string(c.ip) != "" && !SystemAllowsPingSocket())
            continue;
        SetPingSocketOpenerForTests(c.refuseSocket ? &RefuseSocket : nullptr);
        PingTime* record = new PingTime(c.ip);
        record->Retain();
        // Messages may go to the log or to stderr, so both are captured and either one satisfies
        // the check.
        LogCapture log;
        testing::internal::CaptureStderr();
        PingWorker(record);
        std::string errors = testing::internal::GetCapturedStderr();
        SetPingSocketOpenerForTests(nullptr);
        bool reported = log.Contains(c.message) || errors.find(c.message) != std::string::npos;
        EXPECT_TRUE(reported) << c.message << "\n" << errors;
        EXPECT_FALSE(record->GetIsDone()) << c.message;
        EXPECT_EQ(record->GetTime(), -1) << c.message;
        EXPECT_EQ(record->GetReferenceCountForTests(), 1) << c.message;
        record->Release();
    }
}
