#pragma once
// The networking kit as the engine sees it: peers that connect over UDP,
// exchange reliable and unreliable packets, run named remote procedure calls
// and answer pings. Platform/Network implements it over ENet; the player
// installs that kit at start-up. Without an installed kit no peer starts.
//
// Packet identifiers below 127 that this header names are the kit's: the
// engine reads them from the first byte of every packet it receives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class BitStream;

// An IPv4 address (network byte order) and a port. The unassigned address is
// 255.255.255.255:65535.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() {}
    SystemAddress(uint32_t address, uint16_t port_) : binaryAddress(address), port(port_) {}

    static SystemAddress Unassigned() { return SystemAddress(); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }

    // "a.b.c.d", or "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // Sets the address from a dotted text or a host name (resolved); false
    // and unchanged when it does not resolve.
    bool SetBinaryAddress(const char* host);

    // On the wire: the four address bytes in network order, each inverted,
    // then the port as a 16-bit integer.
    void Write(BitStream& stream) const;
    bool Read(BitStream& stream);

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
};

// A peer's 64-bit identity, random per started peer; all ones is "none".
struct NetGUID
{
    uint64_t value = ~uint64_t(0);

    NetGUID() {}
    explicit NetGUID(uint64_t v) : value(v) {}
    static NetGUID Unassigned() { return NetGUID(); }
    bool IsUnassigned() const { return value == ~uint64_t(0); }
    // Decimal text.
    std::string ToString() const { return std::to_string(value); }
    bool operator==(const NetGUID& o) const { return value == o.value; }
    bool operator!=(const NetGUID& o) const { return value != o.value; }
};

// A GUID from its decimal text; any other text (signs, spaces, a value of
// 2^64 or more) gives the unassigned GUID.
NetGUID ParseNetGUID(const std::string& text);
// A fresh identity from the system's random source, never all ones.
NetGUID GenerateNetGUID();
// Milliseconds of the monotonic clock.
uint64_t GetNetTime();
// The dotted address of a host text (a dotted address or a name). Names
// under ".invalid" and names that do not resolve give false without delay.
bool ResolveIPv4(const char* host, uint32_t& addressNetworkOrder);

// Identifiers the kit puts first in the packets it hands out.
enum NetKitMessage
{
    kNetMsgUnusedKitMessage = 1,
    kNetMsgRPC = 11,
    kNetMsgConnectionRequestAccepted = 14,
    kNetMsgConnectionAttemptFailed = 15,
    kNetMsgNewIncomingConnection = 17,
    kNetMsgNoFreeIncomingConnections = 18,
    kNetMsgDisconnectionNotification = 19,
    kNetMsgConnectionLost = 20,
    kNetMsgRSAPublicKeyMismatch = 21,
    kNetMsgConnectionBanned = 22,
    kNetMsgInvalidPassword = 23,
    kNetMsgModifiedPacket = 26,
    kNetMsgTimestamp = 27,
    kNetMsgPong = 28,
    // The NAT punch-through client's reports. 69 and 71 come from the
    // facilitator with the target's 64-bit GUID; 73 (one bit: set when this
    // side asked) and 74 (a byte: 1 when this side asked) are queued by the
    // client itself, from the other system's address and with its GUID.
    kNetMsgNatTargetNotConnected = 69,
    kNetMsgNatConnectionToTargetLost = 71,
    kNetMsgNatPunchthroughFailed = 73,
    kNetMsgNatPunchthroughSucceeded = 74,
};

enum NetReliability
{
    kNetUnreliableSequenced = 1,  // channel 1
    kNetReliable = 2,             // channel 2
    kNetReliableOrdered = 3,      // channel 0
};

enum NetPriority
{
    kNetPrioritySystem = 0,
    kNetPriorityHigh = 1,
    kNetPriorityMedium = 2,
    kNetPriorityLow = 3,
};

struct NetPacket
{
    SystemAddress address;
    NetGUID guid;
    uint32_t length = 0;
    uint8_t* data = nullptr;
};

// What a registered remote procedure's handler receives.
struct NetRPCParameters
{
    const uint8_t* input = nullptr;  // the argument bits, byte-aligned
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    uint64_t remoteTimestamp = 0;  // 0 when the call carried none
    const char* functionName = "";
};
typedef void (*NetRPCHandler)(const NetRPCParameters& parameters);

// The relay forms of a call sent through a proxy: toward the server (133),
// or toward one client (134 and the client's address).
struct NetRPCRelay
{
    enum Kind
    {
        kNone,
        kToServer,
        kToClient,
    };
    Kind kind = kNone;
    SystemAddress client;
};

class NetPeer
{
public:
    virtual ~NetPeer() {}

    // Binds the port (0: any) and starts the service thread; maxPeers 1-4095;
    // threadSleepMs is how long the thread waits for traffic between passes.
    virtual bool Startup(int maxPeers, int threadSleepMs, uint16_t localPort) = 0;
    // The address the next Startup binds (network order); all addresses by
    // default. Kits without the choice ignore it.
    virtual void SetBindAddress(uint32_t addressNetworkOrder) { (void)addressNetworkOrder; }
    // Services up to blockMs so that disconnections leave, then stops.
    virtual void Shutdown(int blockMs) = 0;
    virtual bool IsActive() const = 0;

    virtual void SetMaximumIncomingConnections(int count) = 0;
    virtual int GetMaximumIncomingConnections() const = 0;
    virtual int NumberOfConnections() const = 0;
    virtual void SetIncomingPassword(const char* data, int length) = 0;
    virtual std::string GetIncomingPassword() const = 0;
    // Connections made from now on exchange keys and seal every packet.
    virtual void InitializeSecurity() = 0;
    virtual void DisableSecurity() = 0;
    virtual void SetOccasionalPing(bool enabled) = 0;

    // Starts a connection attempt; false when refused at once. The outcome
    // arrives as a packet (14, 15, 18, 23).
    virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                         int intervalMs) = 0;
    virtual void CloseConnection(const SystemAddress& target, bool sendNotification) = 0;
    virtual bool IsConnected(const SystemAddress& target) const = 0;
    // A connection to target was started here and is neither up nor failed
    // yet: a second Connect to it is refused until its outcome arrives.
    virtual bool IsConnecting(const SystemAddress& target) const = 0;
    virtual bool Ping(const char* host, uint16_t port) = 0;
    virtual int GetAveragePing(const SystemAddress& target) const = 0;
    virtual SystemAddress GetInternalID() const = 0;
    // This peer's address as the system at target saw it (unassigned: any).
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    // The GUID of a connected system; the unassigned address gives our own.
    virtual NetGUID GetGuidFromSystemAddress(const SystemAddress& target) const = 0;

    // broadcast: to every connected system but target.
    virtual bool Send(const BitStream& stream, NetPriority priority, NetReliability reliability, int channel,
                      const SystemAddress& target, bool broadcast) = 0;
    virtual bool Send(const uint8_t* data, size_t length, NetPriority priority, NetReliability reliability,
                      int channel, const SystemAddress& target, bool broadcast) = 0;
    // The next packet, RPC packets included (the caller runs them with
    // HandleRPCPacket); null when none.
    virtual NetPacket* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(NetPacket* packet) = 0;

    virtual void RegisterAsRemoteProcedureCall(const char* name, NetRPCHandler handler) = 0;
    // timestamp null: no time stamp; relay: the proxy's relay form.
    virtual bool RPC(const char* name, const BitStream* parameters, NetPriority priority,
                     NetReliability reliability, int channel, const SystemAddress& target, bool broadcast,
                     const uint64_t* timestamp, const NetRPCRelay& relay = NetRPCRelay()) = 0;
    // Runs the handler of one RPC packet; false with the error text set.
    virtual bool HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender,
                                 std::string& error) = 0;

    // The NAT punch-through client. While attached it follows the punch
    // orders of that facilitator (and of no other system) and queues their
    // outcomes (73, 74); attaching again names another facilitator. Kits
    // without punch-through ignore it.
    virtual void AttachNatPunchthrough(const SystemAddress& facilitator) { (void)facilitator; }
    virtual void DetachNatPunchthrough() {}
    virtual bool IsNatPunchthroughAttached() const { return false; }
    // Asks the facilitator to open the way to the system known there by
    // target; false when detached or not connected to the facilitator.
    virtual bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator)
    {
        (void)target;
        (void)facilitator;
        return false;
    }
};

class NetKit
{
public:
    virtual ~NetKit() {}
    virtual std::unique_ptr<NetPeer> CreatePeer() = 0;
};

// The process's kit; null until the player installs one.
void InstallNetKit(NetKit* kit);
NetKit* GetNetKit();
