#include "Runtime/Network/NetworkUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool ListSystemInterfaces(std::vector<InterfaceAddress>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.hasAddress = entry->ifa_addr != nullptr;
        item.ipv4 = item.hasAddress && entry->ifa_addr->sa_family == AF_INET;
        if (item.ipv4)
            item.address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        out.push_back(item);
    }
    freeifaddrs(list);
    return true;
}

InterfaceLister gLister = &ListSystemInterfaces;
// A documentation address: routable for the choice of interface, never sent to.
uint32_t gProbeAddress = htonl((198u << 24) | (51u << 16) | (100u << 8) | 1u);
uint16_t gProbePort = 80;

bool InRange(uint32_t address, uint32_t first, uint32_t last)
{
    return address >= first && address <= last;
}

uint32_t Dotted(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}
} // namespace

void SetInterfaceListerForTests(InterfaceLister lister)
{
    gLister = lister != nullptr ? lister : &ListSystemInterfaces;
}

void SetLocalIPProbeForTests(uint32_t address, uint16_t port)
{
    gProbeAddress = address;
    gProbePort = port;
}

int GetIPs(char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength])
{
    std::memset(addresses, 0, kMaxInterfaceAddresses * kInterfaceAddressLength);
    std::vector<InterfaceAddress> list;
    if (!gLister(list))
    {
        std::fprintf(stderr, "Error getting interface addresses\n");
        return 0;
    }
    int count = 0;
    for (const InterfaceAddress& entry : list)
    {
        if (count == kMaxInterfaceAddresses)
            break;
        if (!entry.hasAddress || !entry.up || !entry.ipv4)
            continue;
        in_addr address;
        address.s_addr = entry.address;
        if (inet_ntop(AF_INET, &address, addresses[count], kInterfaceAddressLength) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        if (std::strcmp(addresses[count], "127.0.0.1") == 0)
        {
            std::memset(addresses[count], 0, kInterfaceAddressLength);
            continue;
        }
        ++count;
    }
    return count;
}

std::string GetLocalIP()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        perror("GetLocalIP: Error setting socket");
    else
    {
        sockaddr_in probe;
        std::memset(&probe, 0, sizeof(probe));
        probe.sin_family = AF_INET;
        probe.sin_addr.s_addr = gProbeAddress;
        probe.sin_port = htons(gProbePort);
        if (connect(fd, reinterpret_cast<sockaddr*>(&probe), sizeof(probe)) != 0)
            perror("GetLocalIP: Error during connect");
        else
        {
            sockaddr_in own;
            socklen_t length = sizeof(own);
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0)
                perror("GetLocalIP: Error using getsockname");
            else
            {
                close(fd);
                char text[INET_ADDRSTRLEN] = {0};
                inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
                return text;
            }
        }
        close(fd);
    }
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    if (GetIPs(addresses) > 0)
        return addresses[0];
    return "0.0.0.0";
}

bool IsPrivateAddress(uint32_t a)
{
    return InRange(a, Dotted(10, 0, 0, 1), Dotted(10, 255, 255, 254)) ||
           InRange(a, Dotted(169, 254, 0, 1), Dotted(169, 254, 255, 254)) ||
           InRange(a, Dotted(172, 16, 0, 1), Dotted(172, 31, 255, 254)) ||
           InRange(a, Dotted(192, 168, 0, 1), Dotted(192, 168, 255, 254)) || a == Dotted(127, 0, 0, 1);
}

bool HavePublicAddress()
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    int count = GetIPs(addresses);
    for (int i = 0; i < count; ++i)
    {
        in_addr parsed;
        if (inet_pton(AF_INET, addresses[i], &parsed) == 1 && !IsPrivateAddress(ntohl(parsed.s_addr)))
            return true;
    }
    return false;
}
