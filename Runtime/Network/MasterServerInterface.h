#pragma once
// The master server client: a game server announces itself in the master
// server's table of its game type over the network manager's own peer, and
// any peer fetches a game type's rows over a private peer of this manager,
// started on demand and shut after 20 idle seconds. Results reach scripts
// as host records and as messages to all game objects.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/HostTable.h"
#include "Runtime/Network/NetKit.h"

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
public:
    static const uint16_t kDefaultPort = 23466;
    // Never looked up: a name under ".invalid" does not resolve, so a master
    // server must be set before one is contacted.
    static constexpr const char* kDefaultHost = "master.nivex.invalid";

    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void NetworkFrameUpdate() override;
    void BeforeQuit() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    // Which of the two connections to the master server a packet came over.
    enum PacketPeer { kHostPeer, kQueryPeer };
    // A packet of the master server, from the network manager's peer (the
    // host registration) or the private one (host list queries).
    void HandlePacket(const NetPacket& packet, PacketPeer peer);
    // Clears connecting and registered (the network manager's connection to
    // the master server failed or went away).
    void ResetConnectionState();

    std::string GetIPAddress() const;
    void SetIPAddress(const std::string& address);
    int GetPort() const { return m_MasterAddress.port; }
    void SetPort(int port) { m_MasterAddress.port = uint16_t(port); }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    // The master server's address as contacted (resolved on first contact).
    const SystemAddress& GetMasterAddress() const { return m_MasterAddress; }
    // A redirect of the host updates (the network manager's peer) moves here.
    void SetMasterAddress(const SystemAddress& address) { m_MasterAddress = address; }
    bool IsFromMasterServer(const SystemAddress& sender) const;
    NetPeer* GetQueryPeerForTests() { return m_QueryPeer.get(); }
    int GetRowIdentifier() const { return m_RowID; }
    // Seconds of the calendar clock; tests set their own.
    typedef double (*Clock)();
    static void SetClockForTests(Clock clock);

private:
    bool ResolveAddress();
    bool EnsureConnected();
    void ConnectToMasterServer();
    bool UpdateHostData();
    void SendRow(bool withRow);
    void SendQuery(const SystemAddress& master);
    void HandleHostList(const NetPacket& packet);
    void HandleRedirect(const NetPacket& packet);
    void HandleMessage(const NetPacket& packet);
    void ShutdownQueryPeer(int blockMs);

    std::unique_ptr<NetPeer> m_QueryPeer;
    // The registered game (m_GameType) and the one whose host list was last
    // asked for: a registration must not change a query waiting to go out.
    std::string m_GameType, m_GameName, m_Comment;
    std::string m_QueryGameType;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    double m_LastRegistrationTime = 0.0;
    double m_LastQueryTime = 0.0;
    bool m_Connecting = false;
    bool m_QueryPending = false;
    SystemAddress m_MasterAddress = SystemAddress(0, kDefaultPort);
    uint8_t m_Protocol[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    bool m_DedicatedServer = false;
    std::vector<HostCell> m_Cells;
};

MasterServerInterface* GetMasterServerInterfacePtr();
