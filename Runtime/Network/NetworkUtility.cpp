/*
 * Finds this machine's IPv4 addresses, tells private from public ones and times ICMP echo round
 * trips. GetLocalIP asks the kernel which address it would send from and falls back to GetIPs,
 * which also feeds HavePublicAddress. PingWorker runs one ping and reports through a
 * reference-counted PingTime, whose mutex lets other threads poll it meanwhile. The interface
 * lister, probe target and ping socket opener are file globals that the test setters replace.
 */
#include "Runtime/Network/NetworkUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Runtime/Network/NetKit.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Yields one item per address, so an interface with several addresses appears several times. Names
// and addresses are copied into the items, which therefore outlive freeifaddrs.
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
        // An interface without an address has a null ifa_addr, so this is settled before sa_family
        // is read.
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

// Both ends count as inside. The arguments must be in host byte order, or the numeric comparison
// would not follow the dotted order.
bool InRange(uint32_t address, uint32_t first, uint32_t last)
{
    return address >= first && address <= last;
}

// Gives host byte order: 10, 0, 0, 1 becomes 0x0A000001. Parts are not masked, so each must be at
// most 255.
uint32_t Dotted(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}
} // namespace

void SetInterfaceListerForTests(InterfaceLister lister)
{
    gLister = lister != nullptr ? lister : &ListSystemInterfaces;
}

// The address is expected in network byte order, the port in host order; GetLocalIP converts only
// the port.
void SetLocalIPProbeForTests(uint32_t address, uint16_t port)
{
    gProbeAddress = address;
    gProbePort = port;
}

// Fills the rows from 0 without gaps and returns how many are used; the rest stay empty strings. A
// failed listing returns 0, just like a machine with no usable address.
int GetIPs(char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength])
{
    // The array parameter is really a pointer to its first row, so sizeof(addresses) would give a
    // pointer's size.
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
            // The text is already in the row, and count does not advance. Without the wipe, a
            // loopback entry at the end of the list would leave its text behind.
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
        // Connecting a datagram socket sends nothing; it makes the kernel choose a route and with
        // it the source address that getsockname then reports.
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
                // This path returns early and needs its own close; the failures above reach the
                // one further down.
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
        // GetIPs delivers text, so each address is parsed back and then swapped to the host order
        // IsPrivateAddress compares in.
        if (inet_pton(AF_INET, addresses[i], &parsed) == 1 && !IsPrivateAddress(ntohl(parsed.s_addr)))
            return true;
    }
    return false;
}

PingTime::PingTime(const std::string& ip) : m_IP(ip)
{
}

int PingTime::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::GetIsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetIP()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IP;
}

void PingTime::SetTime(int milliseconds)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = milliseconds;
}

void PingTime::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Done = done;
}

void PingTime::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_ReferenceCount;
}

// The count is tested under the lock, so only one caller can see it reach zero. The unlock must
// come before the delete because the mutex is a member of the object.
void PingTime::Release()
{
    m_Mutex.Lock();
    bool last = --m_ReferenceCount == 0;
    m_Mutex.Unlock();
    if (last)
        delete this;
}

int PingTime::GetReferenceCountForTests()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ReferenceCount;
}

void BuildEchoRequest(uint8_t request[kEchoRequestSize])
{
    // The checksum field must be zero while the sum is taken; identifier and sequence number stay
    // zero as well.
    std::memset(request, 0, kEchoRequestSize);
    request[0] = ICMP_ECHO;
    // Fills from byte 8 to the one before last, leaving a final zero: with a size of 64, bytes 8
    // to 62.
    std::memset(request + 8, 'X', kEchoRequestSize - 9);
    // RFC 1071 over 16-bit words as they lie in memory; stored the same way.
    uint32_t sum = 0;
    // Reads two bytes per step, so kEchoRequestSize has to be even.
    for (int i = 0; i < kEchoRequestSize; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, request + i, 2);
        sum += word;
    }
    // One fold can carry again: 0x1FFFF becomes 0x10000, and a second pass gives 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    uint16_t checksum = uint16_t(~sum);
    std::memcpy(request + 2, &checksum, 2);
}

bool IsEchoReply(const uint8_t* data, size_t length, bool withIPHeader)
{
    size_t offset = 0;
    if (withIPHeader)
    {
        if (length < 20 || (data[0] >> 4) != 4)
            return false;
        // The low four bits count 32-bit words: a first byte of 0x45 means version 4 and 5 * 4 =
        // 20 bytes, so the ICMP type is at data[20] and 28 bytes are required.
        offset = size_t(data[0] & 0x0F) * 4;
        if (offset < 20)
            return false;
    }
    if (length < offset + 8)
        return false;
    return data[offset] == ICMP_ECHOREPLY && data[offset + 1] == 0;
}

namespace
{
// Tries the datagram ICMP socket first and a raw one, which usually needs extra privileges,
// second. PingWorker hands rawSocket to IsEchoReply, since raw IPv4 sockets deliver the IP header
// too.
int OpenSystemPingSocket(bool& rawSocket)
{
    rawSocket = false;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd >= 0)
        return fd;
    rawSocket = true;
    return socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
}

PingSocketOpener gPingSocketOpener = &OpenSystemPingSocket;

// Splits the value, so 1500 becomes 1 s and 500000 us. Zero would mean waiting without limit;
// PingWorker leaves its loop before the remainder gets there.
bool SetReceiveTimeout(int fd, uint64_t milliseconds)
{
    timeval timeout;
    timeout.tv_sec = long(milliseconds / 1000);
    timeout.tv_usec = long(milliseconds % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
}

void ClosePingSocket(int fd)
{
    if (close(fd) != 0)
        perror("Ping: Error closing socket");
}

const uint64_t kPingTimeoutMilliseconds = 1000;
} // namespace

bool SystemAllowsPingSocket()
{
    bool rawSocket = false;
    // Calls the system opener directly, so an opener set for tests does not change the answer.
    int fd = OpenSystemPingSocket(rawSocket);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

void SetPingSocketOpenerForTests(PingSocketOpener opener)
{
    gPingSocketOpener = opener != nullptr ? opener : &OpenSystemPingSocket;
}

// Consumes one reference to the record: every exit releases it, and the record may be gone
// afterwards, so nothing may touch it after Release.
void PingWorker(PingTime* record)
{
    record->SetTime(-1);
    record->SetIsDone(false);
    std::string ip = record->GetIP();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        record->Release();
        return;
    }
    bool rawSocket = false;
    int fd = gPingSocketOpener(rawSocket);
    if (fd < 0)
    {
        perror("Ping: Error creating socket");
        record->Release();
        return;
    }
    if (!SetReceiveTimeout(fd, kPingTimeoutMilliseconds))
    {
        perror("Ping: Error setting socket options");
        ClosePingSocket(fd);
        record->Release();
        return;
    }
    sockaddr_in target;
    std::memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    // Only numeric addresses parse; a host name ends here. Connecting fixes the peer, which lets
    // send and recv work without an address.
    if (inet_aton(ip.c_str(), &target.sin_addr) == 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
    {
        perror("Ping: Error during connect");
        ClosePingSocket(fd);
        record->Release();
        return;
    }
    uint8_t request[kEchoRequestSize];
    BuildEchoRequest(request);
    uint64_t sent = GetNetTime();
    if (send(fd, request, sizeof(request), 0) != ssize_t(sizeof(request)))
    {
        perror("Ping: Error sending ICMP packet");
        ClosePingSocket(fd);
        record->Release();
        return;
    }
    // A raw socket also sees other ICMP traffic from the target (on loopback
    // our own request); only an echo reply answers, within the one second.
    int time = -1;
    // Longer packets are cut off, which does no harm: the largest IP header is 60 bytes and the
    // ICMP header 8.
    uint8_t answer[128];
    for (;;)
    {
        // Each wait gets only what is left of the second: after an unrelated packet at 300 ms,
        // recv waits at most 700 ms more. A fixed timeout would start over with every such packet.
        uint64_t elapsed = GetNetTime() - sent;
        if (elapsed >= kPingTimeoutMilliseconds || !SetReceiveTimeout(fd, kPingTimeoutMilliseconds - elapsed))
        {
            std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            break;
        }
        ssize_t received = recv(fd, answer, sizeof(answer), 0);
        if (received < 0)
        {
            perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            break;
        }
        if (received == 0)
        {
            ConsolePrintf("Ping: Nothing to receive\n");
            break;
        }
        if (IsEchoReply(answer, size_t(received), rawSocket))
        {
            time = int(GetNetTime() - sent);
            break;
        }
    }
    ClosePingSocket(fd);
    // The time goes in before the done flag, so a thread that sees done and then asks for the time
    // gets the final value, -1 if no reply came.
    record->SetTime(time);
    record->SetIsDone(true);
    record->Release();
}
