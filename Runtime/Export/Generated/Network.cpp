// Internal-call bodies of the scripts' Network, NetworkPlayer and
// NetworkViewID classes: argument conversion, then the network manager.
// Without a network manager every query answers as a disconnected peer and
// every setter does nothing. No argument of these calls can be dead, so none
// of the bodies records a managed exception.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkViewID.h"

namespace
{
// The managed value types as they cross by value or by reference.
struct ManagedNetworkPlayer
{
    int index;
};

struct ManagedNetworkViewID
{
    int levelPrefix;
    int id;
    int type;
};
static_assert(sizeof(ManagedNetworkViewID) == 12, "NetworkViewID crosses as three 32-bit words");

NetworkViewID FromManaged(const ManagedNetworkViewID* id)
{
    if (id == nullptr)
        return NetworkViewID::Unassigned();
    return NetworkViewID(uint32_t(id->levelPrefix), uint32_t(id->id), uint32_t(id->type));
}

ManagedNetworkViewID ToManaged(const NetworkViewID& id)
{
    return ManagedNetworkViewID{int(id.GetLevelPrefix()), int(id.GetIDNumber()), int(id.GetType())};
}

NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}
} // namespace

// Network.

extern "C" int Network_CUSTOM_InitializeServer(int connections, int listenPort, mono_bool useNat)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0) : -2;
}

extern "C" int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, false) : -2;
}

extern "C" MonoString* Network_CUSTOM_get_incomingPassword()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetIncomingPassword() : std::string());
}

extern "C" void Network_CUSTOM_set_incomingPassword(MonoString* password)
{
    if (NetworkManager* manager = Manager())
        manager->SetIncomingPassword(ManagedStringToStdString(password));
}

extern "C" int Network_CUSTOM_get_logLevel()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

extern "C" void Network_CUSTOM_set_logLevel(int level)
{
    if (NetworkManager* manager = Manager())
        manager->SetDebugLevel(level);
}

extern "C" void Network_CUSTOM_InitializeSecurity()
{
    if (NetworkManager* manager = Manager())
        manager->InitializeSecurity();
}

extern "C" int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* ip, int remotePort, int localPort,
                                                       MonoString* password)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return -2;
    return manager->Connect(ManagedStringToStdString(ip), remotePort, localPort, ManagedStringToStdString(password));
}

extern "C" int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort,
                                                  MonoString* password)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return -2;
    std::vector<std::string> hosts;
    int count = ManagedArrayLengthOrZero(ips);
    for (int i = 0; i < count; ++i)
        hosts.push_back(ManagedStringToStdString(mono_array_get(ips, MonoString*, i)));
    return manager->ConnectToIPs(hosts, remotePort, localPort, ManagedStringToStdString(password));
}

extern "C" void Network_CUSTOM_Disconnect(int timeout)
{
    if (NetworkManager* manager = Manager())
        manager->Disconnect(timeout, true);
}

extern "C" void Network_CUSTOM_CloseConnection(ManagedNetworkPlayer target, mono_bool sendDisconnectionNotification)
{
    if (NetworkManager* manager = Manager())
        manager->CloseConnection(target.index, sendDisconnectionNotification != 0);
}

extern "C" MonoArray* Network_CUSTOM_get_connections()
{
    NetworkManager* manager = Manager();
    MonoManager* mono = MonoManagerInstanceIfExists();
    MonoClass* playerClass = mono != nullptr ? mono->GetCommonClasses().networkPlayer : nullptr;
    if (playerClass == nullptr)
        return nullptr;
    std::vector<int> ids;
    if (manager != nullptr)
        ids = manager->GetConnections();
    return CreateManagedArrayFromBuffer(ids.data(), int(ids.size()), playerClass);
}

extern "C" int Network_CUSTOM_Internal_GetPlayer()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

extern "C" void Network_CUSTOM_Internal_AllocateViewID(ManagedNetworkViewID* viewID)
{
    NetworkManager* manager = Manager();
    NetworkViewID id = manager != nullptr ? manager->AllocateViewID() : NetworkViewID::Unassigned();
    if (viewID != nullptr)
        *viewID = ToManaged(id);
}

extern "C" mono_bool Network_CUSTOM_get_isClient()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->IsClient();
}

extern "C" mono_bool Network_CUSTOM_get_isServer()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->IsServer();
}

extern "C" int Network_CUSTOM_get_peerType()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPeerType() : 0;
}

extern "C" void Network_CUSTOM_SetLevelPrefix(int prefix)
{
    if (NetworkManager* manager = Manager())
        manager->SetLevelPrefix(prefix);
}

extern "C" int Network_CUSTOM_GetLastPing(ManagedNetworkPlayer player)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetLastPing(player.index) : -1;
}

extern "C" int Network_CUSTOM_GetAveragePing(ManagedNetworkPlayer player)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetAveragePing(player.index) : -1;
}

extern "C" float Network_CUSTOM_get_sendRate()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetSendRate() : 15.0f;
}

extern "C" void Network_CUSTOM_set_sendRate(float rate)
{
    if (NetworkManager* manager = Manager())
        manager->SetSendRate(rate);
}

extern "C" mono_bool Network_CUSTOM_get_isMessageQueueRunning()
{
    NetworkManager* manager = Manager();
    return manager == nullptr || manager->GetMessageQueueRunning();
}

extern "C" void Network_CUSTOM_set_isMessageQueueRunning(mono_bool running)
{
    if (NetworkManager* manager = Manager())
        manager->SetMessageQueueRunning(running != 0);
}

extern "C" void Network_CUSTOM_SetReceivingEnabled(ManagedNetworkPlayer player, int group, mono_bool enabled)
{
    if (NetworkManager* manager = Manager())
        manager->SetReceivingEnabled(player.index, group, enabled != 0);
}

extern "C" void Network_CUSTOM_Internal_SetSendingGlobal(int group, mono_bool enabled)
{
    if (NetworkManager* manager = Manager())
        manager->SetSendingGlobal(group, enabled != 0);
}

extern "C" void Network_CUSTOM_Internal_SetSendingSpecific(ManagedNetworkPlayer player, int group, mono_bool enabled)
{
    if (NetworkManager* manager = Manager())
        manager->SetSendingEnabled(player.index, group, enabled != 0);
}

extern "C" void Network_CUSTOM_Internal_GetTime(double* time)
{
    if (time != nullptr)
        *time = double(GetNetTime()) / 1000.0;
}

extern "C" int Network_CUSTOM_get_minimumAllocatableViewIDs()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetMinimumAllocatableViewIDs() : 100;
}

extern "C" void Network_CUSTOM_set_minimumAllocatableViewIDs(int count)
{
    if (NetworkManager* manager = Manager())
        manager->SetMinimumAllocatableViewIDs(count);
}

extern "C" int Network_CUSTOM_get_maxConnections()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetMaxConnections() : 0;
}

extern "C" void Network_CUSTOM_set_maxConnections(int count)
{
    if (NetworkManager* manager = Manager())
        manager->SetMaxConnections(count);
}

extern "C" mono_bool Network_CUSTOM_HavePublicAddress()
{
    return HavePublicAddress();
}

// NetworkPlayer.

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index)
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}

extern "C" int NetworkPlayer_CUSTOM_Internal_GetPort(int index)
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPort(index) : 0;
}

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetExternalIP()
                                                       : SystemAddress::Unassigned().ToString(false));
}

extern "C" int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetExternalPort() : SystemAddress::Unassigned().port;
}

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    return StdStringToManagedString(GetLocalIP());
}

extern "C" int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}

extern "C" int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int index)
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetGUID(index) : std::string());
}

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetLocalGUID() : NetGUID::Unassigned().ToString());
}

// NetworkViewID.

extern "C" ManagedNetworkViewID NetworkViewID_CUSTOM_get_unassigned()
{
    return ToManaged(NetworkViewID::Unassigned());
}

extern "C" mono_bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(const ManagedNetworkViewID* id)
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->IsViewIDMine(FromManaged(id));
}

extern "C" void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const ManagedNetworkViewID* id,
                                                                    ManagedNetworkPlayer* player)
{
    NetworkManager* manager = Manager();
    int owner = manager != nullptr ? manager->GetViewIDOwner(FromManaged(id)) : -1;
    if (player != nullptr)
        player->index = owner;
}

extern "C" MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(const ManagedNetworkViewID* id)
{
    return StdStringToManagedString(FromManaged(id).ToString());
}

extern "C" mono_bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(const ManagedNetworkViewID* lhs,
                                                                        const ManagedNetworkViewID* rhs)
{
    return FromManaged(lhs) == FromManaged(rhs);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Network.entries.inc"
