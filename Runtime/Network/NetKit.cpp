/*
 * Turns host texts into IPv4 addresses, moves addresses through bit streams, makes and parses
 * 64-bit identities, and reads the millisecond clock. SetBinaryAddress goes through ResolveIPv4,
 * which tries dotted text first and the system resolver last, so a call with a host name can
 * block. The only state kept between calls is the kit pointer: GetNetKit gives null until
 * InstallNetKit has run.
 */
#include "Runtime/Network/NetKit.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/random.h>
#include <time.h>

#include <cctype>
#include <cstring>

#include "Runtime/Network/BitStream.h"

namespace
{
NetKit* gNetKit = nullptr;

// Takes a copy so that lower-casing leaves the caller's text alone. The suffix includes its dot:
// "a.INVALID" matches, "notinvalid" does not.
bool EndsWithInvalidDomain(std::string host)
{
    for (char& c : host)
        c = char(tolower(static_cast<unsigned char>(c)));
    static const std::string kSuffix = ".invalid";
    return host == "invalid" ||
           (host.size() > kSuffix.size() && host.compare(host.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0);
}
} // namespace

std::string SystemAddress::ToString(bool withPort) const
{
    in_addr address;
    address.s_addr = binaryAddress;
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result = text;
    if (withPort)
        result += ":" + std::to_string(port);
    return result;
}

bool SystemAddress::SetBinaryAddress(const char* host)
{
    uint32_t address;
    if (!ResolveIPv4(host, address))
        return false;
    binaryAddress = address;
    return true;
}

void SystemAddress::Write(BitStream& stream) const
{
    uint32_t inverted = ~binaryAddress;
    stream.WriteBytes(&inverted, 4);  // network order already
    stream.WriteUInt16(port);
}

bool SystemAddress::Read(BitStream& stream)
{
    // 32 address bits plus 16 port bits; checking first leaves both fields and the read position
    // untouched on a short stream.
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t inverted = 0;
    stream.ReadBytes(&inverted, 4);
    stream.ReadUInt16(port);
    binaryAddress = ~inverted;
    return true;
}

NetGUID GenerateNetGUID()
{
    uint64_t value = ~uint64_t(0);
    // All ones means "none", so such a draw is thrown away and repeated.
    while (value == ~uint64_t(0))
    {
        if (getrandom(&value, sizeof(value), 0) != ssize_t(sizeof(value)))
        {
            // Without the random source, mix the clock; identities need only differ.
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            value = uint64_t(now.tv_sec) * 1000000007ull ^ uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull;
        }
    }
    return NetGUID(value);
}

uint64_t GetNetTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

bool ResolveIPv4(const char* host, uint32_t& addressNetworkOrder)
{
    if (host == nullptr || *host == '\0')
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, host, &parsed) == 1)
    {
        addressNetworkOrder = parsed.s_addr;
        return true;
    }
    std::string name = host;
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    // The reserved domain never resolves; asking the resolver only waits.
    if (name.empty() || EndsWithInvalidDomain(name))
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // Asking for IPv4 results only is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    // The first result wins; it is copied out before the list is freed.
    addressNetworkOrder = reinterpret_cast<sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(results);
    return true;
}

void InstallNetKit(NetKit* kit)
{
    gNetKit = kit;
}

NetKit* GetNetKit()
{
    return gNetKit;
}

NetGUID ParseNetGUID(const std::string& text)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits.
    if (text.empty() || text.size() > 20)
        return NetGUID::Unassigned();
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return NetGUID::Unassigned();
        uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, since the product would wrap unnoticed. After
        // 1844674407370955161 a 5 still fits, but for a 6 the limit drops to 1844674407370955160
        // and the text is refused.
        if (value > (~uint64_t(0) - digit) / 10)
            return NetGUID::Unassigned();
        value = value * 10 + digit;
    }
    return NetGUID(value);
}
