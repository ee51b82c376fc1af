/*
 * Keeps a directory of running games that hosts register in and clients query. Handle validates a
 * table request once and passes it to UpdateRow, RemoveRow or Query, which share m_Tables, a map
 * from table name to rows by ID. A row belongs to the address that registered it; only that
 * address can change or remove it, and its disconnection drops it. Everything is held in memory,
 * so the directory starts empty with each new service object.
 */
#include "tools/NetServices/MasterServerService.h"

#include <cstring>
#include <ctime>

#include "Runtime/Network/BitStream.h"
#include "tools/NetServices/ServiceHost.h"

namespace
{
const uint8_t kProtocol[3] = {2, 0, 0};
// The limit covers the rows of all tables together, not of one table.
const size_t kMaxRows = 1024;

HostCell Column(const char* name, int type)
{
    HostCell cell;
    cell.name = name;
    cell.type = type;
    return cell;
}

// Sets no type, so the cell keeps the default one of HostCell.
HostCell Number(double value)
{
    HostCell cell;
    cell.number = value;
    return cell;
}

HostCell Text(const std::string& text, int type)
{
    HostCell cell;
    cell.type = type;
    cell.text = text;
    return cell;
}
} // namespace

// Names and types must match position by position, which lets Query append the cells under fixed
// columns without looking at them again. The text of cell 5 must have a length divisible by 16: 0,
// 16 and 32 pass, 20 does not.
bool MasterServerService::IsHostRow(const std::vector<HostCell>& cells)
{
    if (cells.size() != 8)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (cells[i].name != kHostColumnNames[i] || cells[i].type != kHostColumnTypes[i])
            return false;
    return cells[5].text.size() % 16 == 0;
}

size_t MasterServerService::RowCount() const
{
    size_t count = 0;
    for (const auto& table : m_Tables)
        count += table.second.size();
    return count;
}

void MasterServerService::Send(const BitStream& stream, const SystemAddress& to)
{
    m_Peer.Send(stream, kNetPriorityHigh, kNetReliableOrdered, 0, to, false);
}

void MasterServerService::Handle(const NetPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    std::string sender = packet.address.ToString();
    switch (packet.data[0])
    {
        case kNetMsgTableUpdateRow:
        case kNetMsgTableRemoveRow:
        case kNetMsgTableQuery:
        {
            HostTableRequest request;
            // The protocol bytes are compared for updates and queries only; a remove request is
            // accepted without that check.
            if (!ReadHostTableRequest(packet.data, packet.length, request) ||
                (request.identifier != kNetMsgTableRemoveRow && std::memcmp(request.protocol, kProtocol, 3) != 0))
            {
                ServiceLine("dropped a malformed table request %d from %s", int(packet.data[0]), sender.c_str());
                return;
            }
            if (request.identifier == kNetMsgTableUpdateRow)
                UpdateRow(packet, request);
            else if (request.identifier == kNetMsgTableRemoveRow)
                RemoveRow(packet, request);
            else
                Query(packet, request);
            return;
        }
        case kNetMsgNewIncomingConnection:
            if (!m_Settings.message.empty())
            {
                BitStream stream;
                stream.WriteUInt8(kNetMsgMasterServerMessage);
                // The length goes ahead of the text, which is written without a terminator.
                stream.WriteInt32(int32_t(m_Settings.message.size()));
                stream.WriteBytes(m_Settings.message.data(), m_Settings.message.size());
                Send(stream, packet.address);
            }
            return;
        case kNetMsgDisconnectionNotification:
        case kNetMsgConnectionLost:
            DropHost(packet.address);
            return;
        default:
            ServiceLine("dropped message %d from %s", int(packet.data[0]), sender.c_str());
            return;
    }
}

void MasterServerService::UpdateRow(const NetPacket& packet, const HostTableRequest& request)
{
    // Comes before any validation: with a redirect set, even an unusable row is answered with the
    // new addresses, and nothing is stored.
    if (m_Settings.redirect)
    {
        BitStream stream;
        stream.WriteUInt8(201);
        m_Settings.redirectMaster.Write(stream);
        m_Settings.redirectFacilitator.Write(stream);
        Send(stream, packet.address);
        return;
    }
    if (request.table.empty() || request.mode != 1 || !IsHostRow(request.cells))
    {
        ServiceLine("dropped a host row that is not one from %s", packet.address.ToString().c_str());
        return;
    }
    std::map<uint32_t, Row>& table = m_Tables[request.table];
    // Without a row ID the lookup is skipped and found is the end iterator, which the code below
    // takes as a request for a new row.
    auto found = request.hasRow ? table.find(request.row) : table.end();
    if (found != table.end() && found->second.owner != packet.address)
    {
        ServiceLine("dropped an update of row %u that %s does not own", request.row, packet.address.ToString().c_str());
        return;
    }
    uint32_t id = request.row;
    // An ID that is not in this table is not honoured. A host asking to update row 7 after it was
    // dropped gets a fresh ID, and must use the one sent back.
    if (found == table.end())
    {
        // Only additions are limited. With 1024 rows stored the next new one is dropped, while
        // owners can still update theirs.
        if (RowCount() >= kMaxRows)
        {
            ServiceLine("dropped a host row from %s: the tables are full", packet.address.ToString().c_str());
            return;
        }
        // One counter serves all tables, so IDs start at 1 and are not reused when rows go.
        id = m_NextRow++;
        found = table.emplace(id, Row()).first;
    }
    // An update replaces the cells as a whole and renews the time, so Query shows the time of the
    // last update rather than of the first registration.
    Row& row = found->second;
    row.owner = packet.address;
    row.guid = packet.guid;
    row.time = double(std::time(nullptr));
    row.cells = request.cells;
    BitStream stream;
    stream.WriteUInt8(kNetMsgMasterServerRowID);
    stream.WriteUInt32(id);
    Send(stream, packet.address);
}

// Sends no reply in any case; an unknown table, an unknown row and a row of another owner are all
// passed over silently.
void MasterServerService::RemoveRow(const NetPacket& packet, const HostTableRequest& request)
{
    auto table = m_Tables.find(request.table);
    if (table == m_Tables.end())
        return;
    auto found = table->second.find(request.row);
    if (found != table->second.end() && found->second.owner == packet.address)
        table->second.erase(found);
}

void MasterServerService::Query(const NetPacket& packet, const HostTableRequest& request)
{
    BitStream stream;
    // The password is checked before the table is looked up, so a client with a wrong one does not
    // learn whether the table exists.
    if (!m_Settings.tablePassword.empty() && request.password != m_Settings.tablePassword)
    {
        stream.WriteUInt8(kNetMsgTableWrongPassword);
        Send(stream, packet.address);
        return;
    }
    auto found = m_Tables.find(request.table);
    // Removing the last row leaves the table itself in m_Tables. A query for it then gets a reply
    // with columns and no rows instead of this answer.
    if (found == m_Tables.end())
    {
        stream.WriteUInt8(kNetMsgTableUnknown);
        Send(stream, packet.address);
        return;
    }
    // Columns and cells are built separately and must stay in the same order: 4 leading ones, the
    // 8 host cells and the GUID, 13 in all.
    HostTable table;
    table.columns = {Column("Row ID", kHostCellNumeric), Column("System address", kHostCellString),
                     Column("Port", kHostCellNumeric), Column("Time", kHostCellNumeric)};
    for (size_t i = 0; i < 8; ++i)
        table.columns.push_back(Column(kHostColumnNames[i], kHostColumnTypes[i]));
    table.columns.push_back(Column("GUID", kHostCellString));
    for (const auto& entry : found->second)
    {
        const Row& row = entry.second;
        std::vector<HostCell> cells = {Number(entry.first), Text(row.owner.ToString(false), kHostCellString),
                                       Number(row.owner.port), Number(row.time)};
        cells.insert(cells.end(), row.cells.begin(), row.cells.end());
        cells.push_back(Text(row.guid.ToString(), kHostCellString));
        table.rows.push_back(cells);
    }
    stream.WriteUInt8(kNetMsgTableQueryReply);
    WriteHostTable(stream, table);
    Send(stream, packet.address);
}

// Goes through all tables, as one connection may own rows in several. The iterator continues from
// what erase returns, because the erased one is no longer valid.
void MasterServerService::DropHost(const SystemAddress& owner)
{
    for (auto& table : m_Tables)
        for (auto row = table.second.begin(); row != table.second.end();)
            row = row->second.owner == owner ? table.second.erase(row) : std::next(row);
}
