#pragma once
// Local addresses straight from the system's sockets: the interface list,
// the address the system would send from, and whether any is public.

#include <cstdint>
#include <string>
#include <vector>

struct InterfaceAddress
{
    std::string name;
    bool up = false;
    bool hasAddress = false;
    bool ipv4 = false;
    uint32_t address = 0;  // network byte order
};

// Lists the interfaces; false when the system cannot say.
typedef bool (*InterfaceLister)(std::vector<InterfaceAddress>& out);
// Tests replace the system's list; null restores it.
void SetInterfaceListerForTests(InterfaceLister lister);
// The address GetLocalIP connects its probe socket to (nothing is sent);
// tests point it where a connect fails. Network byte order.
void SetLocalIPProbeForTests(uint32_t address, uint16_t port);

static const int kMaxInterfaceAddresses = 10;
static const int kInterfaceAddressLength = 16;

// The usable IPv4 addresses of interfaces that are up, 127.0.0.1 left out;
// at most 10. Returns their number.
int GetIPs(char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength]);
// The address the system sends from, else the first listed one, else "0.0.0.0".
std::string GetLocalIP();
bool HavePublicAddress();
// Private ranges in host byte order; the first and last address of each
// range count as public.
bool IsPrivateAddress(uint32_t hostOrder);
