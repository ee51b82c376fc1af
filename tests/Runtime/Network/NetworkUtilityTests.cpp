#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "Runtime/Network/NetworkUtility.h"

namespace
{
std::vector<InterfaceAddress> gInterfaces;

bool ListTestInterfaces(std::vector<InterfaceAddress>& out)
{
    out = gInterfaces;
    return true;
}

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
    gInterfaces.push_back(Interface("127.0.0.1"));
    gInterfaces.push_back(Interface("10.1.1.1", false));
    gInterfaces.push_back(Interface("10.1.1.2", true, false));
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
    EXPECT_EQ(GetLocalIP(), "192.168.1.20");
    gInterfaces.insert(gInterfaces.begin(), Interface("203.0.113.5"));
    EXPECT_TRUE(HavePublicAddress());
    gInterfaces.clear();
    EXPECT_FALSE(HavePublicAddress());
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
}
