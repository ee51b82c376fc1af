#pragma once
// Local addresses straight from the system's sockets: the interface list,
// the address the system would send from, whether any is public, and the
// ICMP echo measured for the managed Ping.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"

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

// One measured ICMP echo: made for a managed Ping, filled in by the ping
// worker. Every field, the reference count included, is used under the
// record's mutex, since the worker thread and the main thread share it.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);

    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    int GetTime();
    bool GetIsDone();
    std::string GetIP();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);

    void Retain();
    // Destroys the record when the last reference goes; the mutex is
    // unlocked before it is destroyed with the record.
    void Release();
    int GetReferenceCountForTests();

private:
    ~PingTime() = default;

    int m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    int m_ReferenceCount = 1;
    Mutex m_Mutex;
};

static const int kEchoRequestSize = 64;
// The 64-byte echo request: type 8, code 0, the Internet checksum in the
// machine's byte order, zero identifier and sequence, "X" up to byte 62.
void BuildEchoRequest(uint8_t request[kEchoRequestSize]);
// True for an ICMP echo reply. A raw socket hands the IPv4 header over with
// it, a datagram ICMP socket only the ICMP message.
bool IsEchoReply(const uint8_t* data, size_t length, bool withIPHeader);

// The worker's body for one record (takes over one reference of it).
void PingWorker(PingTime* record);

// Opens the socket a ping is sent on: a datagram ICMP socket where the
// system's ping group range allows it, else a raw ICMP socket (root or
// CAP_NET_RAW). Returns -1 when neither opens; rawSocket tells which.
typedef int (*PingSocketOpener)(bool& rawSocket);
// Tests replace the opener (to take the refusal path); null restores it.
void SetPingSocketOpenerForTests(PingSocketOpener opener);
// Whether the system lets this process open either kind of ping socket.
bool SystemAllowsPingSocket();
