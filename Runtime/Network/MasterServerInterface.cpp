/*
 * Registers the local game server with the master server and fetches the host list for a game
 * type. Host rows go through the network manager's peer and queries through m_QueryPeer;
 * m_Connecting and m_QueryPending mark work that waits for the one or the other. RegisterHost and
 * QueryHostList store their arguments, start a connection if needed and return, and HandlePacket
 * finishes the job when the acceptance arrives. NetworkFrameUpdate has to run regularly, since it
 * sends changed host data, closes an idle query peer and receives that peer's packets. Outcomes
 * reach the game objects as messages.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(MasterServerInterface)

namespace
{
double CalendarSeconds()
{
    return double(std::time(nullptr));
}
MasterServerInterface::Clock gClock = &CalendarSeconds;

// A host-list row: row ID, address, port and time of the master server, the
// eight host cells, the registering peer's GUID.
const size_t kHostRowCells = 13;
const double kIdleQuerySeconds = 20.0;

// A numeric cell from the master server as an int: values past the int
// range are held at its ends, absent cells are 0 (the table reader refuses
// cells that are not finite).
int CellInt(const HostCell& cell)
{
    if (!cell.present)
        return 0;
    // The bounds are tested before the cast, because converting an out-of-range double to int is
    // undefined in C++. In range the fraction is dropped: 3.9 gives 3, while 1e12 gives
    // 2147483647.
    if (cell.number >= 2147483647.0)
        return 2147483647;
    if (cell.number <= -2147483648.0)
        return -2147483647 - 1;
    return int(cell.number);
}

void SendToAll(const MessageIdentifier& message, int value)
{
    SendMessageToAllGameObjects(message, MessageData::FromInt(value));
}

void Info(const char* format, const std::string& argument)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(format, argument.c_str());
}
} // namespace

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetGlobalManagerIfExists(kMasterServerInterfaceSlot));
}

void MasterServerInterface::SetClockForTests(Clock clock)
{
    gClock = clock != nullptr ? clock : &CalendarSeconds;
}

MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // Without a kit m_QueryPeer stays null. QueryHostList then sends nothing, and
    // NetworkFrameUpdate returns at once, so periodic host updates do not run either.
    if (NetKit* kit = GetNetKit())
        m_QueryPeer = kit->CreatePeer();
    m_LastQueryTime = gClock();
}

MasterServerInterface::~MasterServerInterface()
{
    ShutdownQueryPeer(0);
}

void MasterServerInterface::ShutdownQueryPeer(int blockMs)
{
    if (m_QueryPeer != nullptr && m_QueryPeer->IsActive())
        m_QueryPeer->Shutdown(blockMs);
}

std::string MasterServerInterface::GetIPAddress() const
{
    return m_MasterAddress.binaryAddress == 0 ? std::string() : m_MasterAddress.ToString(false);
}

void MasterServerInterface::SetIPAddress(const std::string& address)
{
    // Parsing works on a copy, so a name that cannot be resolved leaves the current address in
    // use. Only the host part is taken over; the port stays.
    SystemAddress parsed = m_MasterAddress;
    if (!parsed.SetBinaryAddress(address.c_str()))
    {
        ErrorString(StringPrintf("Cannot resolve master server address %s", address.c_str()));
        return;
    }
    m_MasterAddress.binaryAddress = parsed.binaryAddress;
}

bool MasterServerInterface::IsFromMasterServer(const SystemAddress& sender) const
{
    return m_MasterAddress.binaryAddress != 0 && sender == m_MasterAddress;
}

// A binary address of 0 means that none is set yet. One that came from SetIPAddress or a redirect
// is kept; otherwise the default host is looked up, and a failed lookup is repeated on the next
// call.
bool MasterServerInterface::ResolveAddress()
{
    if (m_MasterAddress.binaryAddress != 0)
        return true;
    SystemAddress resolved = m_MasterAddress;
    if (resolved.SetBinaryAddress(kDefaultHost))
    {
        m_MasterAddress.binaryAddress = resolved.binaryAddress;
        return true;
    }
    ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set "
                "the address to something accessible to you.");
    return false;
}

// True only when a row can be sent right now. False covers both a failure and a connection on its
// way, so callers simply return; in the second case m_Connecting makes HandlePacket call
// RegisterHost again after the acceptance.
bool MasterServerInterface::EnsureConnected()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr || !ResolveAddress())
        return false;
    NetPeer& peer = *manager->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterAddress))
        return true;
    // A connection still being set up (one started before a lost connection
    // or a disconnect was reported, say) is waited for: the peer refuses a
    // second one, and its acceptance resumes the registration.
    if (peer.IsActive() && peer.IsConnecting(m_MasterAddress))
        m_Connecting = true;
    else
        ConnectToMasterServer();
    return false;
}

void MasterServerInterface::ConnectToMasterServer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    std::string host = m_MasterAddress.ToString(false);
    if (!manager->GetPeer()->Connect(host.c_str(), m_MasterAddress.port, nullptr, 0, 12, 500))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        SendToAll(kFailedToConnectToMasterServer, -5);
        // A refused attempt counts as one: the periodic update waits its
        // interval before the next instead of retrying every frame.
        m_LastRegistrationTime = gClock();
        return;
    }
    manager->NetworkInfo("Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterAddress.port));
    // Set only after Connect has taken the attempt. Set earlier, a refusal would leave
    // RegisterHost and the periodic update blocked with no acceptance to wait for.
    m_Connecting = true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Such a call is dropped without a message to the game. After a registration at 100, a call at
    // 101 does nothing and one at 102 goes on.
    if (m_Connecting || gClock() - m_LastRegistrationTime < 2.0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        SendToAll(kMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        SendToAll(kMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        SendToAll(kMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection check, because HandlePacket repeats this call with the stored
    // values once the master server has accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!EnsureConnected())
        return;
    // The result is ignored: a registration goes out even with unchanged cells, whereas
    // SendHostUpdate sends only when they differ.
    UpdateHostData();
    m_LastRegistrationTime = gClock();
    SendRow(false);
    std::string text = StringPrintf(
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
        manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), int(m_Cells[2].number), int(m_Cells[3].number),
        m_Cells[4].number != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    manager->NetworkLog("%s", text.c_str());
    // Marks the row as sent, not as confirmed; the confirmation is the row ID that arrives later.
    // NetworkFrameUpdate sends periodic updates only while this is set.
    m_Registered = true;
}

bool MasterServerInterface::UpdateHostData()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    // A host that is not a dedicated server counts itself as a player. With 3 connections and a
    // limit of 7 it reports 4 of 8, a dedicated one 3 of 7.
    int extra = m_DedicatedServer ? 0 : 1;
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    int count = GetIPs(addresses);
    std::string block;
    for (int i = 0; i < count; ++i)
    {
        std::string text(addresses[i], strnlen(addresses[i], kInterfaceAddressLength));
        if (text == "127.0.0.1")
            continue;
        // The whole slot is appended, padding included, so that HandleHostList can split the block
        // at fixed steps. The loopback address is left out because on another machine it would
        // mean that machine itself.
        block.append(addresses[i], kInterfaceAddressLength);
    }
    std::vector<HostCell> cells(8);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        cells[i].name = kHostColumnNames[i];
        cells[i].type = kHostColumnTypes[i];
    }
    cells[0].number = manager->GetUseNat() ? 1 : 0;
    cells[1].text = m_GameName;
    cells[2].number = double(manager->GetConnections().size()) + extra;
    cells[3].number = double(manager->GetMaxConnections()) + extra;
    cells[4].number = manager->HasIncomingPassword() ? 1 : 0;
    cells[5].text = block;
    cells[6].number = manager->GetLocalPort();
    cells[7].text = m_Comment;
    // Names and types come from fixed arrays, so numbers and texts are enough to compare. Before
    // the first call and after UnregisterHost m_Cells is empty, and the differing sizes count as a
    // change.
    bool same = m_Cells.size() == cells.size();
    for (size_t i = 0; same && i < cells.size(); ++i)
        same = m_Cells[i].number == cells[i].number && m_Cells[i].text == cells[i].text;
    if (same)
        return false;
    m_Cells = cells;
    return true;
}

void MasterServerInterface::SendRow(bool withRow)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    HostTableRequest request;
    request.identifier = kNetMsgTableUpdateRow;
    std::memcpy(request.protocol, m_Protocol, 3);
    request.table = m_GameType;
    request.mode = 1;
    request.hasRow = withRow;
    // Without an ID, -1 turns into 4294967295 here, but WriteHostTableRequest leaves the field out
    // when hasRow is false.
    request.row = uint32_t(m_RowID);
    request.cells = m_Cells;
    BitStream stream;
    WriteHostTableRequest(stream, request);
    manager->GetPeer()->Send(stream, kNetPriorityHigh, kNetReliableOrdered, 0, m_MasterAddress, false);
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection comes first because UpdateHostData stores the new cells as it compares them;
    // run without a connection, it would take a change as sent. If nothing changed, the time below
    // stays as it is and NetworkFrameUpdate compares again on its next run.
    if (!EnsureConnected() || !UpdateHostData())
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    m_LastRegistrationTime = gClock();
    if (m_RowID == -1)
    {
        SendRow(false);
        manager->NetworkInfo("Sent new host update to master server");
    }
    else
    {
        SendRow(true);
        manager->NetworkInfo("Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    // The guard against repeated registrations protects a registration that
    // stands; once it ends (a disconnect, say), the next server registers at
    // once. Without one, as after a refused connect, the guard stays.
    if (m_Registered || m_Connecting || m_RowID != -1)
        m_LastRegistrationTime = 0.0;
    NetworkManager* manager = GetNetworkManagerPtr();
    // A removal needs a live connection and a row ID from the master server. The request is built
    // before the members below are cleared, since it uses m_GameType and m_RowID.
    if (manager != nullptr && manager->GetPeer() != nullptr && manager->GetPeer()->IsActive() &&
        m_MasterAddress.binaryAddress != 0 && manager->GetPeer()->IsConnected(m_MasterAddress) && m_RowID != -1)
    {
        HostTableRequest request;
        request.identifier = kNetMsgTableRemoveRow;
        request.table = m_GameType;
        request.row = uint32_t(m_RowID);
        BitStream stream;
        WriteHostTableRequest(stream, request);
        manager->GetPeer()->Send(stream, kNetPriorityHigh, kNetReliableOrdered, 0, m_MasterAddress, false);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Cells.clear();
    m_Registered = false;
    m_Connecting = false;
}

// Keeps the row ID, names and cells. With m_Registered false the periodic updates stop until a row
// is sent again.
void MasterServerInterface::ResetConnectionState()
{
    m_Connecting = false;
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Renewed before the early returns, so even a call that sends nothing keeps NetworkFrameUpdate
    // from closing the query peer as idle.
    m_LastQueryTime = gClock();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Needed beyond this call: SendQuery reads it once connected, HandleHostList labels the hosts
    // with it and HandleRedirect asks for it again.
    m_QueryGameType = gameType;
    if (!ResolveAddress() || m_QueryPeer == nullptr)
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterAddress))
    {
        SendQuery(m_MasterAddress);
        return;
    }
    // Failures found in this class pass negative values with the message, such as -2 here, while
    // HandlePacket passes the number of the kit's message.
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30, 0))
    {
        SendToAll(kFailedToConnectToMasterServer, -2);
        return;
    }
    // Its connection is still being set up: the query goes out once it is up.
    if (m_QueryPeer->IsConnecting(m_MasterAddress))
    {
        m_QueryPending = true;
        return;
    }
    std::string host = m_MasterAddress.ToString(false);
    if (!m_QueryPeer->Connect(host.c_str(), m_MasterAddress.port, nullptr, 0, 12, 500))
    {
        if (m_QueryPeer->NumberOfConnections() >= 1)
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            SendToAll(kFailedToConnectToMasterServer, -3);
        }
    }
    m_QueryPending = true;
}

void MasterServerInterface::SendQuery(const SystemAddress& master)
{
    HostTableRequest request;
    request.identifier = kNetMsgTableQuery;
    std::memcpy(request.protocol, m_Protocol, 3);
    request.table = m_QueryGameType;
    BitStream stream;
    WriteHostTableRequest(stream, request);
    m_QueryPeer->Send(stream, kNetPriorityHigh, kNetReliableOrdered, 0, master, false);
}

void MasterServerInterface::NetworkFrameUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    double now = gClock();
    // An update rate of 0 or less turns periodic updates off. With a rate of 10 and the last row
    // sent at 100, a time of 110 is still too early and 111 is due.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastRegistrationTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_Connecting)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // After a last query call at 100 the peer closes once the clock passes 120. A host that is
    // registered or connecting keeps it open.
    if (!m_Registered && !m_Connecting && now - m_LastQueryTime > kIdleQuerySeconds)
    {
        m_QueryPeer->Shutdown(50);
        return;
    }
    // Handling a redirect can shut this peer down in the middle of the loop, so it is checked
    // again in each round.
    while (m_QueryPeer != nullptr && m_QueryPeer->IsActive())
    {
        NetPacket* packet = m_QueryPeer->ReceiveIgnoreRPC();
        if (packet == nullptr)
            break;
        HandlePacket(*packet, kQueryPeer);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::HandlePacket(const NetPacket& packet, PacketPeer peer)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    std::string sender = packet.address.ToString();
    switch (packet.data[0])
    {
        case kNetMsgConnectionRequestAccepted:
            Info("Connected to master server at %s", sender);
            // Each peer's acceptance resumes only what waited on that peer:
            // the two connect independently and in either order, and the
            // other one may still be connecting.
            if (peer == kHostPeer && m_Connecting)
            {
                // RegisterHost returns early while m_Connecting is set or within 2 seconds of the
                // last registration, so both are reset first. The strings are copied because
                // RegisterHost assigns to the very members it would otherwise receive by
                // reference.
                m_Connecting = false;
                std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                m_LastRegistrationTime = 0.0;
                RegisterHost(type, name, comment);
            }
            // The waiting query goes to the master that accepted it, even
            // when a redirect of the host updates has moved the address
            // since.
            if (peer == kQueryPeer && m_QueryPending)
            {
                m_QueryPending = false;
                SendQuery(packet.address);
            }
            break;
        case kNetMsgConnectionAttemptFailed:
            ErrorString(StringPrintf("Failed to connect to master server at %s", sender.c_str()));
            SendToAll(kFailedToConnectToMasterServer, kNetMsgConnectionAttemptFailed);
            // Were the flag left set, QueryHostList would keep returning early and no new query
            // could start.
            m_QueryPending = false;
            break;
        case kNetMsgDisconnectionNotification:
            Info("Disconnected from master server%s", "");
            SendToAll(kDisconnectedFromMasterServer, kNetMsgDisconnectionNotification);
            m_QueryPending = false;
            break;
        case kNetMsgConnectionLost:
            ErrorString("Connection with master server lost");
            SendToAll(kDisconnectedFromMasterServer, kNetMsgConnectionLost);
            m_QueryPending = false;
            break;
        case kNetMsgConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            SendToAll(kFailedToConnectToMasterServer, kNetMsgConnectionBanned);
            break;
        case kNetMsgTableQueryReply:
            HandleHostList(packet);
            break;
        case kNetMsgTableUnknown:
            ErrorString("Unkown game type");
            break;
        case kNetMsgTableWrongPassword:
            ErrorString("Incorrect master server password");
            break;
        case kNetMsgMasterServerRowID:
        {
            BitStream stream(packet.data, packet.length, false);
            uint32_t row = 0;
            if (!stream.SkipBits(8) || !stream.ReadUInt32(row))
            {
                ErrorString(StringPrintf("Malformed row identifier from master server (%s)", sender.c_str()));
                break;
            }
            Info("Received identifier %s from master server", std::to_string(row));
            SendToAll(kMasterServerEvent, kRegistrationSucceeded);
            m_RowID = int(row);
            break;
        }
        case kNetMsgMasterServerRedirect:
            HandleRedirect(packet);
            break;
        case kNetMsgMasterServerMessage:
            HandleMessage(packet);
            break;
        default:
            ErrorString(StringPrintf("Unknown message from master server (%s) %d", sender.c_str(), int(packet.data[0])));
            break;
    }
}

void MasterServerInterface::HandleHostList(const NetPacket& packet)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        if (manager->GetDebugLevel() >= 1)
            LogString("Incoming host list query response from master server.");
    BitStream stream(packet.data, packet.length, false);
    HostTable table;
    // Cleared before parsing, so a malformed reply leaves an empty list, not the previous one.
    m_HostList.clear();
    if (!stream.SkipBits(8) || !ReadHostTable(stream, table))
    {
        ErrorString("Received malformed data in the host list from the master server\n");
        return;
    }
    // Cell i of UpdateHostData arrives at i + 4, behind the four cells the master server puts in
    // front: the address block moves from 5 to 9 and the port from 6 to 10.
    for (const std::vector<HostCell>& row : table.rows)
    {
        // Tests the cells a host entry cannot do without: name, address block, port and GUID.
        // CellInt gives 0 for an absent port, so one test covers both cases. A bad row is skipped
        // and the others are kept.
        if (row.size() < kHostRowCells || !row[5].present || row[5].type != kHostCellString || !row[9].present ||
            row[9].type != kHostCellBinary || row[9].text.empty() || CellInt(row[10]) == 0 ||
            !row[12].present || row[12].type != kHostCellString)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(row[4]);
        host.gameType = m_QueryGameType;
        host.gameName = row[5].text;
        host.connectedPlayers = CellInt(row[6]);
        host.playerLimit = CellInt(row[7]);
        host.passwordProtected = row[8].present && row[8].number != 0;
        const std::string& block = row[9].text;
        // A block that does not divide into whole slots is not split, and the host is listed
        // without addresses. With 16-byte slots, 48 bytes hold up to 3 entries and 50 bytes give
        // none.
        if (block.size() % kInterfaceAddressLength != 0)
            ErrorString(StringPrintf("Malformed data inside IP information packet. Size was %d", int(block.size())));
        else
            for (size_t at = 0; at < block.size(); at += kInterfaceAddressLength)
            {
                // Entries are read with their 16-byte bound, never as C strings.
                std::string entry(block.data() + at, strnlen(block.data() + at, kInterfaceAddressLength));
                if (entry.empty())
                    break;
                host.IP.push_back(entry);
            }
        host.port = CellInt(row[10]);
        host.comment = row[11].present ? row[11].text : std::string();
        host.guid = row[12].text;
        m_HostList.push_back(host);
        SendToAll(kMasterServerEvent, kHostListReceived);
    }
}

void MasterServerInterface::HandleRedirect(const NetPacket& packet)
{
    BitStream stream(packet.data, packet.length, false);
    SystemAddress master, facilitator;
    // Both addresses are read before any state changes, so a message cut short leaves the current
    // master server and facilitator in use.
    if (!stream.SkipBits(8) || !master.Read(stream) || !facilitator.Read(stream))
    {
        ErrorString(StringPrintf("Malformed redirect from master server (%s)", packet.address.ToString().c_str()));
        return;
    }
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->ChangeFacilitator(facilitator);
    // Unlike SetIPAddress, this takes over the port as well. A registration with the previous
    // server does not count for the new one, so both flags are cleared.
    m_MasterAddress = master;
    m_Connecting = false;
    m_Registered = false;
    Info("Redirecting master server host list queries to %s", master.ToString());
    Info("Changing facilitator location to %s", facilitator.ToString());
    ShutdownQueryPeer(200);
    if (!m_QueryGameType.empty())
        QueryHostList(m_QueryGameType);
}

void MasterServerInterface::HandleMessage(const NetPacket& packet)
{
    BitStream stream(packet.data, packet.length, false);
    int32_t length = 0;
    if (!stream.SkipBits(8) || !stream.ReadInt32(length) || length <= 0)
        return;
    // Bounded by the bytes present; control characters are shown as '?'.
    size_t present = stream.GetNumberOfUnreadBits() / 8;
    // A length of 500 with 20 bytes left gives 20 characters. The conversion to size_t relies on
    // the check above, since a negative length would become a huge one.
    std::string text(std::min(size_t(length), present), '\0');
    if (!text.empty())
        stream.ReadBytes(&text[0], text.size());
    size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    // The cast matters where char is signed: bytes from 0x80 up would be negative, fall below 0x20
    // and turn into '?', spoiling UTF-8 text.
    for (char& c : text)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    LogString(StringPrintf("Message from master server: %s", text.c_str()));
}

// With the address back at 0, ResolveAddress looks up the default host again on the next use. No
// removal request is sent from here; that is done by UnregisterHost, which needs the row ID
// cleared below.
void MasterServerInterface::BeforeQuit()
{
    ShutdownQueryPeer(100);
    m_HostList.clear();
    m_MasterAddress = SystemAddress(0, kDefaultPort);
    m_GameType.clear();
    m_QueryGameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Cells.clear();
    m_RowID = -1;
    m_Connecting = m_QueryPending = m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}
