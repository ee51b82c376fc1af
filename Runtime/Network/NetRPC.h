#pragma once
// Named remote procedure calls on the wire, shared by every kit peer:
//   [133 | 134 client address] [27 time] 11, name length (one byte), name,
//   uint32 bit count, the argument bytes.
// The registry keeps the handlers by name and runs the one a packet names.

#include <map>
#include <string>

#include "Runtime/Network/NetKit.h"

class NetRPCRegistry
{
public:
    static const size_t kMaxNameLength = 255;

    void Register(const char* name, NetRPCHandler handler);
    bool IsRegistered(const std::string& name) const { return m_Handlers.count(name) != 0; }

    // Writes the packet of one call; false for an empty or over-long name.
    static bool WritePacket(BitStream& out, const char* name, const BitStream* parameters,
                            const uint64_t* timestamp, const NetRPCRelay& relay);

    // Runs the handler the packet names; false with an error text for a short
    // header, a bit count past the bytes or a name nobody registered.
    bool HandlePacket(const uint8_t* data, size_t length, const SystemAddress& sender, std::string& error) const;

private:
    std::map<std::string, NetRPCHandler> m_Handlers;
};

// A name from the wire made fit for a log line: printable ASCII kept,
// everything else as \xNN, at most 64 bytes of the original.
std::string EscapeWireText(const std::string& text);
