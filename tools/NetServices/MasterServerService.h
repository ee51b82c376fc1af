#pragma once
// The master server service: one table of hosts per game type, kept behind
// the table requests (75 add or update, 76 remove, 77 query). An add answers
// 200 with the row ID; a query answers 78 with rows of 13 cells (row ID,
// address, port and time of ours, the 8 host cells, the registering peer's
// GUID), 79 for an unknown type, 80 for a wrong table password. A host's
// rows go with its connection. With a redirect set, registrations answer 201
// with the new master server and facilitator; with a message set, every new
// connection gets 202 with it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Network/HostTable.h"
#include "Runtime/Network/NetKit.h"

struct MasterServerSettings
{
    std::string tablePassword;     // empty: queries need none
    bool redirect = false;
    SystemAddress redirectMaster, redirectFacilitator;
    std::string message;
};

class MasterServerService
{
public:
    MasterServerService(NetPeer& peer, const MasterServerSettings& settings) : m_Peer(peer), m_Settings(settings) {}

    void Handle(const NetPacket& packet);
    size_t RowCount() const;

    // The host cells a registration must carry, in order.
    static bool IsHostRow(const std::vector<HostCell>& cells);

private:
    struct Row
    {
        SystemAddress owner;
        NetGUID guid;
        double time = 0.0;
        std::vector<HostCell> cells;
    };
    void Send(const BitStream& stream, const SystemAddress& to);
    void UpdateRow(const NetPacket& packet, const HostTableRequest& request);
    void RemoveRow(const NetPacket& packet, const HostTableRequest& request);
    void Query(const NetPacket& packet, const HostTableRequest& request);
    void DropHost(const SystemAddress& owner);

    NetPeer& m_Peer;
    MasterServerSettings m_Settings;
    std::map<std::string, std::map<uint32_t, Row>> m_Tables;
    uint32_t m_NextRow = 1;
};
