// Internal-call bodies of the scripts' Network, NetworkPlayer,
// NetworkViewID, NetworkView and BitStream classes: argument conversion, then
// the network manager, the view or the stream's packer. Without a network
// manager every query answers as a disconnected peer and every setter does
// nothing. A dead view or component, and a BitStream outside its
// serialization call, raise NullReferenceException without message.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The managed value types as they cross by value or by reference.
struct ManagedNetworkPlayer
{
    // The player number handed unchanged to the manager's per-player calls. Internal_GetOwner
    // stores -1 here when there is no manager to ask.
    int index;
};

// Read and written straight through pointers from managed code, and returned by value from
// get_unassigned, so the order and width of the three fields are part of the contract with the
// managed struct.
struct ManagedNetworkViewID
{
    int levelPrefix;
    int id;
    int type;
};
// Guards the size alone. Swapping two of the fields would still pass, so their order has to be
// checked by hand against the managed side.
static_assert(sizeof(ManagedNetworkViewID) == 12, "NetworkViewID crosses as three 32-bit words");

// Turns a null pointer into the unassigned id, which lets callers such as Internal_IsMine, Destroy
// and Internal_SetViewID pass their argument through without a null test of their own.
NetworkViewID FromManaged(const ManagedNetworkViewID* id)
{
    if (id == nullptr)
        return NetworkViewID::Unassigned();
    // The casts keep all 32 bits: a managed field of -1 reaches the constructor as 4294967295.
    return NetworkViewID(uint32_t(id->levelPrefix), uint32_t(id->id), uint32_t(id->type));
}

// The inverse of FromManaged. The braces fill the fields by position, so a change of field order
// in ManagedNetworkViewID has to be repeated here.
ManagedNetworkViewID ToManaged(const NetworkViewID& id)
{
    return ManagedNetworkViewID{int(id.GetLevelPrefix()), int(id.GetIDNumber()), int(id.GetType())};
}

// Looked up afresh by each body and not cached in this code. The result can be null, so each
// caller tests it before use.
NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}
} // namespace

// Network.

extern "C" int Network_CUSTOM_InitializeServer(int connections, int listenPort, mono_bool useNat)
{
    NetworkManager* manager = Manager();
    // -2 is the answer without a manager, the same code the three connect calls below return in
    // that case. Comparing useNat with 0 turns any nonzero mono_bool into true.
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0) : -2;
}

extern "C" int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    NetworkManager* manager = Manager();
    // The older managed signature has no NAT argument, so NAT is fixed to false here; otherwise
    // the path is that of InitializeServer.
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, false) : -2;
}

extern "C" MonoString* Network_CUSTOM_get_incomingPassword()
{
    NetworkManager* manager = Manager();
    // Both arms have to yield a string, hence the explicit empty std::string; the conversion to a
    // managed string then runs with or without a manager.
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
    // Leaves before either managed string is converted, so a call without a manager costs no
    // string work.
    if (manager == nullptr)
        return -2;
    return manager->Connect(ManagedStringToStdString(ip), remotePort, localPort, ManagedStringToStdString(password));
}

extern "C" int Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return -2;
    // The GUID arrives as text and is parsed before the manager sees it. The managed call supplies
    // nothing for the middle argument, so it is always 0 here.
    return manager->ConnectToGUID(ParseNetGUID(ManagedStringToStdString(guid)), 0, ManagedStringToStdString(password));
}

extern "C" int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort,
                                                  MonoString* password)
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return -2;
    std::vector<std::string> hosts;
    // A length of zero leaves the host list empty, and the manager is still called with that empty
    // list; what to answer then is its decision, not this body's.
    int count = ManagedArrayLengthOrZero(ips);
    // Hosts are appended in array order, so the manager receives the addresses in the order the
    // script listed them.
    for (int i = 0; i < count; ++i)
        hosts.push_back(ManagedStringToStdString(mono_array_get(ips, MonoString*, i)));
    return manager->ConnectToIPs(hosts, remotePort, localPort, ManagedStringToStdString(password));
}

extern "C" void Network_CUSTOM_Disconnect(int timeout)
{
    // The script chooses only the timeout; the second argument is fixed to true for each
    // disconnect made through this call.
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
    // Without the managed NetworkPlayer class no array can be typed, so the answer is null. This
    // differs from having no manager, which gives an array of length zero.
    if (playerClass == nullptr)
        return nullptr;
    std::vector<int> ids;
    if (manager != nullptr)
        ids = manager->GetConnections();
    // The int buffer can serve as array elements because a NetworkPlayer is a single int, as
    // ManagedNetworkPlayer shows. Adding a field to the managed struct would break this copy, and
    // ids would then need converting one by one.
    return CreateManagedArrayFromBuffer(ids.data(), int(ids.size()), playerClass);
}

extern "C" int Network_CUSTOM_Internal_GetPlayer()
{
    NetworkManager* manager = Manager();
    // -1 means that no manager could name a player. Internal_GetPlayerIndex further down gives the
    // same answer from the same source.
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

extern "C" void Network_CUSTOM_Internal_AllocateViewID(ManagedNetworkViewID* viewID)
{
    NetworkManager* manager = Manager();
    // The id is allocated before the output pointer is tested, so a null viewID still uses up an
    // id from the manager. Without a manager the script receives the unassigned id, not an
    // untouched variable.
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
    // 0 is the Disconnected value of the scripts' NetworkPeerType.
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
    // -1 keeps "no manager" apart from a measured ping of 0 milliseconds.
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
    // The fallback does not follow the setter: without a manager, setting 30 is dropped and
    // reading the rate back still gives 15.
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
    // The test is the reverse of the other boolean getters: a missing manager answers true,
    // because the queue counts as running unless a manager says it was stopped.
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
    // Carries no player, so the manager applies it by group alone; Internal_SetSendingSpecific is
    // the form for one player.
    if (NetworkManager* manager = Manager())
        manager->SetSendingGlobal(group, enabled != 0);
}

extern "C" void Network_CUSTOM_Internal_SetSendingSpecific(ManagedNetworkPlayer player, int group, mono_bool enabled)
{
    // The manager's name for the per-player form is SetSendingEnabled, the counterpart of
    // SetReceivingEnabled, with the same order of player, group and flag.
    if (NetworkManager* manager = Manager())
        manager->SetSendingEnabled(player.index, group, enabled != 0);
}

extern "C" void Network_CUSTOM_Internal_GetTime(double* time)
{
    // Needs no manager, so the clock can be read while disconnected. The conversion to double
    // keeps the fraction: a net time of 1500 is stored as 1.5.
    if (time != nullptr)
        *time = double(GetNetTime()) / 1000.0;
}

extern "C" int Network_CUSTOM_get_minimumAllocatableViewIDs()
{
    NetworkManager* manager = Manager();
    // As with the send rate, 100 is a fixed answer for a missing manager and does not reflect a
    // value set earlier through the setter.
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
    // Calls the free function of the same name, not this extern body, and does not go through the
    // manager.
    return HavePublicAddress();
}

extern "C" int Network_CUSTOM_TestConnection(mono_bool forceTest)
{
    NetworkManager* manager = Manager();
    // The first argument is what separates this call from TestConnectionNAT: false here, true
    // there. The script's forceTest travels as the second.
    return manager != nullptr ? manager->TestConnection(false, forceTest != 0) : -1;
}

extern "C" int Network_CUSTOM_TestConnectionNAT()
{
    NetworkManager* manager = Manager();
    // The managed call has no force parameter, so a test is forced each time: the second true
    // stands where TestConnection passes the script's flag.
    return manager != nullptr ? manager->TestConnection(true, true) : -1;
}

extern "C" MonoString* Network_CUSTOM_get_connectionTesterIP()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetConnectionTesterIP() : std::string());
}

// The address changes; the stored port stays.
extern "C" void Network_CUSTOM_set_connectionTesterIP(MonoString* ip)
{
    // The manager takes address and port together, so the port it holds now is read and handed
    // back along with the new address.
    if (NetworkManager* manager = Manager())
        manager->SetConnectionTesterAddress(ManagedStringToStdString(ip), manager->GetConnectionTesterPort());
}

extern "C" int Network_CUSTOM_get_connectionTesterPort()
{
    NetworkManager* manager = Manager();
    // Answers 0 without a manager, unlike the facilitator and proxy ports below, which fall back
    // to named defaults.
    return manager != nullptr ? manager->GetConnectionTesterPort() : 0;
}

extern "C" void Network_CUSTOM_set_connectionTesterPort(int port)
{
    if (NetworkManager* manager = Manager())
        manager->SetConnectionTesterPort(port);
}

// The NAT and proxy settings.

extern "C" mono_bool Network_CUSTOM_get_useNat()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->GetUseNat();
}

extern "C" void Network_CUSTOM_set_useNat(mono_bool use)
{
    if (NetworkManager* manager = Manager())
        manager->SetUseNat(use != 0);
}

extern "C" MonoString* Network_CUSTOM_get_natFacilitatorIP()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetFacilitatorIP() : std::string());
}

extern "C" void Network_CUSTOM_set_natFacilitatorIP(MonoString* ip)
{
    if (NetworkManager* manager = Manager())
        manager->SetFacilitatorIP(ManagedStringToStdString(ip));
}

extern "C" int Network_CUSTOM_get_natFacilitatorPort()
{
    NetworkManager* manager = Manager();
    // The default comes from the manager's class constant, so it can be read when no manager
    // instance exists.
    return manager != nullptr ? manager->GetFacilitatorPort() : NetworkManager::kDefaultFacilitatorPort;
}

extern "C" void Network_CUSTOM_set_natFacilitatorPort(int port)
{
    if (NetworkManager* manager = Manager())
        manager->SetFacilitatorPort(port);
}

extern "C" MonoString* Network_CUSTOM_get_proxyIP()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetProxyIP() : std::string());
}

extern "C" void Network_CUSTOM_set_proxyIP(MonoString* ip)
{
    if (NetworkManager* manager = Manager())
        manager->SetProxyIP(ManagedStringToStdString(ip));
}

extern "C" int Network_CUSTOM_get_proxyPort()
{
    NetworkManager* manager = Manager();
    // Uses the class constant for the same reason as the facilitator port; a port set while there
    // was no manager is not remembered.
    return manager != nullptr ? manager->GetProxyPort() : NetworkManager::kDefaultProxyPort;
}

extern "C" void Network_CUSTOM_set_proxyPort(int port)
{
    if (NetworkManager* manager = Manager())
        manager->SetProxyPort(port);
}

extern "C" mono_bool Network_CUSTOM_get_useProxy()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->GetUseProxy();
}

extern "C" void Network_CUSTOM_set_useProxy(mono_bool use)
{
    if (NetworkManager* manager = Manager())
        manager->SetUseProxy(use != 0);
}

extern "C" MonoString* Network_CUSTOM_get_proxyPassword()
{
    NetworkManager* manager = Manager();
    return StdStringToManagedString(manager != nullptr ? manager->GetProxyPassword() : std::string());
}

extern "C" void Network_CUSTOM_set_proxyPassword(MonoString* password)
{
    if (NetworkManager* manager = Manager())
        manager->SetProxyPassword(ManagedStringToStdString(password));
}

// MasterServer. Without the manager every call does nothing and the getters
// answer the defaults.

namespace
{
// A separate object from the network manager, with its own null case: one can be present while the
// other is missing, so neither test can stand in for the other.
MasterServerInterface* Master()
{
    return GetMasterServerInterfacePtr();
}

// Writes one field of a managed HostData by its offset.
template <class T>
void SetHostField(MonoObject* host, const char* name, const T& value)
{
    // The field is found by name on the object's own class. A name that the managed class does not
    // have is skipped in silence, so a renamed managed field shows up as a value that stays at its
    // default.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(host), name);
    // For a value-type field Mono copies as many bytes as the field is wide from the given
    // address, so T must have the managed field's size. The const_cast is needed because the Mono
    // call takes a plain void pointer; the value is only read.
    if (field != nullptr)
        mono_field_set_value(host, field, const_cast<T*>(&value));
}

void SetHostString(MonoObject* host, const char* name, const std::string& text)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(host), name);
    // For a reference field Mono expects the reference itself, not the address of a variable
    // holding it. That is why strings cannot go through SetHostField, which passes an address.
    if (field != nullptr)
        mono_field_set_value(host, field, StdStringToManagedString(text));
}
} // namespace

extern "C" void MasterServer_CUSTOM_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
{
    if (MasterServerInterface* master = Master())
        master->RegisterHost(ManagedStringToStdString(gameType), ManagedStringToStdString(gameName),
                             ManagedStringToStdString(comment));
}

extern "C" void MasterServer_CUSTOM_UnregisterHost()
{
    if (MasterServerInterface* master = Master())
        master->UnregisterHost();
}

extern "C" void MasterServer_CUSTOM_RequestHostList(MonoString* gameType)
{
    if (MasterServerInterface* master = Master())
        master->QueryHostList(ManagedStringToStdString(gameType));
}

extern "C" void MasterServer_CUSTOM_ClearHostList()
{
    if (MasterServerInterface* master = Master())
        master->ClearHostList();
}

extern "C" MonoArray* MasterServer_CUSTOM_PollHostList()
{
    MonoManager* mono = MonoManagerInstanceIfExists();
    MonoClass* hostClass = mono != nullptr ? mono->GetCommonClasses().hostData : nullptr;
    // Tested before the master server is polled. A missing HostData class gives null, while a
    // missing master server or an empty list gives an array of length zero.
    if (hostClass == nullptr)
        return nullptr;
    // The loop below works on this local list, so its length stays fixed while managed objects are
    // being created.
    std::vector<HostData> hosts;
    if (MasterServerInterface* master = Master())
        hosts = master->PollHostList();
    MonoDomain* domain = mono_domain_get();
    MonoArray* array = mono_array_new(domain, hostClass, uintptr_t(hosts.size()));
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        // mono_object_new zeroes the object but runs no constructor, so what the script sees is
        // exactly what the following calls write; a field they fail to find stays zero or null.
        MonoObject* object = mono_object_new(domain, hostClass);
        // The numeric fields are cast to int32_t so that the address passed on points at four
        // bytes, whatever the native member's type is.
        SetHostField(object, "m_Nat", int32_t(host.useNat));
        SetHostString(object, "m_GameType", host.gameType);
        SetHostString(object, "m_GameName", host.gameName);
        SetHostField(object, "m_ConnectedPlayers", int32_t(host.connectedPlayers));
        SetHostField(object, "m_PlayerLimit", int32_t(host.playerLimit));
        // Each host gets its own string array sized to its address list; a host without addresses
        // gets an array of length zero, not null.
        MonoArray* ips = mono_array_new(domain, mono_get_string_class(), uintptr_t(host.IP.size()));
        // mono_array_setref is used for references because it tells the garbage collector about
        // the store; a raw write into the array would bypass that.
        for (size_t a = 0; a < host.IP.size(); ++a)
            mono_array_setref(ips, a, StdStringToManagedString(host.IP[a]));
        MonoClassField* ipField = mono_class_get_field_from_name(hostClass, "m_IP");
        // Written directly, not through SetHostField, because the array is a reference and must be
        // passed as itself.
        if (ipField != nullptr)
            mono_field_set_value(object, ipField, ips);
        SetHostField(object, "m_Port", int32_t(host.port));
        // Widened from a flag to a full int of 1 or 0. Passing a one-byte bool would let Mono read
        // three bytes beyond it.
        SetHostField(object, "m_PasswordProtected", int32_t(host.passwordProtected ? 1 : 0));
        SetHostString(object, "m_Comment", host.comment);
        SetHostString(object, "m_GUID", host.guid);
        // Index i is shared with the native list, so the script sees the hosts in the order
        // PollHostList returned them.
        mono_array_setref(array, i, object);
    }
    return array;
}

extern "C" MonoString* MasterServer_CUSTOM_get_ipAddress()
{
    MasterServerInterface* master = Master();
    return StdStringToManagedString(master != nullptr ? master->GetIPAddress() : std::string());
}

extern "C" void MasterServer_CUSTOM_set_ipAddress(MonoString* address)
{
    if (MasterServerInterface* master = Master())
        master->SetIPAddress(ManagedStringToStdString(address));
}

extern "C" int MasterServer_CUSTOM_get_port()
{
    MasterServerInterface* master = Master();
    // The port falls back to the class constant, whereas the address getter above falls back to an
    // empty string.
    return master != nullptr ? master->GetPort() : MasterServerInterface::kDefaultPort;
}

extern "C" void MasterServer_CUSTOM_set_port(int port)
{
    if (MasterServerInterface* master = Master())
        master->SetPort(port);
}

extern "C" int MasterServer_CUSTOM_get_updateRate()
{
    MasterServerInterface* master = Master();
    // 10 is the fixed answer without a master server; a rate passed to the setter in that state is
    // dropped.
    return master != nullptr ? master->GetUpdateRate() : 10;
}

extern "C" void MasterServer_CUSTOM_set_updateRate(int rate)
{
    if (MasterServerInterface* master = Master())
        master->SetUpdateRate(rate);
}

extern "C" mono_bool MasterServer_CUSTOM_get_dedicatedServer()
{
    MasterServerInterface* master = Master();
    return master != nullptr && master->GetDedicatedServer();
}

extern "C" void MasterServer_CUSTOM_set_dedicatedServer(mono_bool dedicated)
{
    if (MasterServerInterface* master = Master())
        master->SetDedicatedServer(dedicated != 0);
}

// Ping: the managed object's only field is its reference to the record.

namespace
{
// Returns a reference to the pointer slot inside the managed object, not a copy of the pointer.
// The constructor and DestroyPing rely on this to store and clear the record in place. The caller
// must pass a non-null object.
PingTime*& PingRecord(MonoObject* self)
{
    // The static is filled once, from the first object to arrive, and reused for each later one,
    // so all callers must pass objects with the same field layout.
    static const int offset = [self] {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
        // Mono counts the offset from the start of the object, header included, which is why it
        // can be added to self directly. If the field is not found, 16 is used.
        return field != nullptr ? int(mono_field_get_offset(field)) : 16;
    }();
    // The cast to char pointer makes the offset count bytes and not whole objects.
    return *reinterpret_cast<PingTime**>(reinterpret_cast<char*>(self) + offset);
}
} // namespace

extern "C" void Ping_CUSTOM_ctor(MonoObject* self, MonoString* address)
{
    // Recording the exception does not stop native code, so the body must return here before
    // touching the object.
    if (self == nullptr)
        return RecordNullReferenceException();
    PingTime* record = new PingTime(ManagedStringToStdString(address));
    // The record is stored in the object before the manager sees it, and it is stored even without
    // a manager; the getters then read a record for which no ping was started.
    PingRecord(self) = record;
    if (NetworkManager* manager = Manager())
        manager->Ping(record);
}

extern "C" void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    // A null object is ignored here without an exception, unlike in the constructor.
    if (self == nullptr)
        return;
    // Has to be a reference: the null written at the end must land in the managed object. With a
    // plain pointer copy a second DestroyPing would release the record again.
    PingTime*& record = PingRecord(self);
    if (record == nullptr)
        return;
    // Given up through Release and not delete, since the constructor handed the same pointer to
    // the manager.
    record->Release();
    record = nullptr;
}

extern "C" mono_bool Ping_CUSTOM_get_isDone(MonoObject* self)
{
    // The three getters accept both a null object and one whose record DestroyPing has cleared.
    // They raise nothing and answer false, -1 and an empty string.
    PingTime* record = self != nullptr ? PingRecord(self) : nullptr;
    return record != nullptr && record->GetIsDone();
}

extern "C" int Ping_CUSTOM_get_time(MonoObject* self)
{
    PingTime* record = self != nullptr ? PingRecord(self) : nullptr;
    return record != nullptr ? record->GetTime() : -1;
}

extern "C" MonoString* Ping_CUSTOM_get_ip(MonoObject* self)
{
    PingTime* record = self != nullptr ? PingRecord(self) : nullptr;
    return StdStringToManagedString(record != nullptr ? record->GetIP() : std::string());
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
    // The fallback is the text of the unassigned address, not an empty string, so a script
    // comparing against that text gets the same result with or without a manager.
    return StdStringToManagedString(manager != nullptr ? manager->GetExternalIP()
                                                       : SystemAddress::Unassigned().ToString(false));
}

extern "C" int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = Manager();
    // Taken from the same unassigned address as the text above, so the fallback address and port
    // belong together.
    return manager != nullptr ? manager->GetExternalPort() : SystemAddress::Unassigned().port;
}

extern "C" MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    // Asks the free function, so the local address is available without a manager, while the local
    // port below is not.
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
    // Without a manager this gives the text of the unassigned GUID, whereas Internal_GetGUID for a
    // player index gives an empty string.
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
    // A null id is not refused: FromManaged turns it into the unassigned id, and the manager is
    // asked about that one.
    return manager != nullptr && manager->IsViewIDMine(FromManaged(id));
}

extern "C" void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const ManagedNetworkViewID* id,
                                                                    ManagedNetworkPlayer* player)
{
    NetworkManager* manager = Manager();
    // The owner is settled before the output is tested, so a script's variable receives -1 without
    // a manager and never keeps an old value.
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
    // Compares native ids, so the rule for equality lives in NetworkViewID alone. Two null
    // pointers are compared as two unassigned ids. No manager is needed.
    return FromManaged(lhs) == FromManaged(rhs);
}

// Network: networked objects and buffered calls.

extern "C" MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(MonoObject* prefab, const Vector3f* position,
                                                               const Quaternionf* rotation, int group)
{
    // The prefab is resolved before the manager is tested, so the lookup runs, and can record its
    // exception, even when nothing could be instantiated.
    Object* object = NativeObjectFromManagedOrRecord(prefab);
    NetworkManager* manager = Manager();
    // Position and rotation are dereferenced in the call below, so a null for either ends here
    // with a null result, as does a missing manager.
    if (object == nullptr || position == nullptr || rotation == nullptr || manager == nullptr)
        return nullptr;
    Object* clone = manager->Instantiate(*object, *position, *rotation, group);
    // The script receives the managed wrapper of the clone, created if it has none yet; a failed
    // instantiation comes back as null.
    return clone != nullptr ? GetOrCreateManagedObject(clone) : nullptr;
}

extern "C" void Network_CUSTOM_INTERNAL_CALL_Destroy(const ManagedNetworkViewID* viewID)
{
    // A null pointer arrives at the manager as the unassigned id; this body does not filter it
    // out.
    if (NetworkManager* manager = Manager())
        manager->Destroy(FromManaged(viewID));
}

extern "C" void Network_CUSTOM_DestroyPlayerObjects(ManagedNetworkPlayer player)
{
    if (NetworkManager* manager = Manager())
        manager->DestroyPlayerObjects(player.index);
}

extern "C" void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(ManagedNetworkPlayer player,
                                                                 const ManagedNetworkViewID* viewID, uint32_t mask)
{
    // Player, view id and mask all go to the manager unchanged, and how they combine is settled
    // there. The player crosses by value and the view id by pointer, so the two are unpacked
    // differently.
    if (NetworkManager* manager = Manager())
        manager->RemoveRPCs(player.index, FromManaged(viewID), mask);
}

// NetworkView.

extern "C" void NetworkView_CUSTOM_Internal_RPC(MonoObject* self, MonoString* name, int mode, MonoArray* args)
{
    // The argument array is passed on as the managed array; turning its elements into network data
    // is left to the view. A dead view ends the call before the name is converted.
    if (NetworkView* view = NativeObjectOrRecord<NetworkView>(self))
        view->RPCCall(ManagedStringToStdString(name), mode, args);
}

extern "C" void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* self, MonoString* name, ManagedNetworkPlayer target,
                                                      MonoArray* args)
{
    if (NetworkView* view = NativeObjectOrRecord<NetworkView>(self))
        view->RPCCallSpecificTarget(ManagedStringToStdString(name), target.index, args);
}

extern "C" MonoObject* NetworkView_CUSTOM_get_observed(MonoObject* self)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    // Two cases give null: a dead view, for which the lookup records the exception, and a live
    // view that observes nothing, which is an ordinary answer without one.
    Component* observed = view != nullptr ? view->GetObserved() : nullptr;
    return observed != nullptr ? GetOrCreateManagedObject(observed) : nullptr;
}

extern "C" void NetworkView_CUSTOM_set_observed(MonoObject* self, MonoObject* component)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    if (view == nullptr)
        return;
    // Uses the lookup that merely answers null, because a null component is a valid argument here:
    // it clears what the view observes. The view itself went through the recording lookup.
    Object* object = NativeObjectFromManagedIfExists(component);
    // The class test must come before the static_cast, which checks nothing at run time. A live
    // object that is not a Component, such as a GameObject, therefore clears the observed
    // component instead of being stored under a wrong type.
    view->SetObserved(object != nullptr && Object::IsDerivedFrom(object, Component::kClassID)
                          ? static_cast<Component*>(object)
                          : nullptr);
}

extern "C" int NetworkView_CUSTOM_get_stateSynchronization(MonoObject* self)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    return view != nullptr ? view->GetStateSynchronization() : 0;
}

extern "C" void NetworkView_CUSTOM_set_stateSynchronization(MonoObject* self, int mode)
{
    if (NetworkView* view = NativeObjectOrRecord<NetworkView>(self))
        view->SetStateSynchronization(mode);
}

extern "C" void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, ManagedNetworkViewID* viewID)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    // With a dead view the output stays as the caller left it, unlike Internal_AllocateViewID,
    // which writes the unassigned id when it has none to give.
    if (view != nullptr && viewID != nullptr)
        *viewID = ToManaged(view->GetViewID());
}

extern "C" void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, const ManagedNetworkViewID* viewID)
{
    // A null pointer sets the view's id to unassigned, through FromManaged; it does not leave the
    // old id in place.
    if (NetworkView* view = NativeObjectOrRecord<NetworkView>(self))
        view->SetViewID(FromManaged(viewID));
}

extern "C" int NetworkView_CUSTOM_get_group(MonoObject* self)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    return view != nullptr ? view->GetGroup() : 0;
}

extern "C" void NetworkView_CUSTOM_set_group(MonoObject* self, int group)
{
    if (NetworkView* view = NativeObjectOrRecord<NetworkView>(self))
        view->SetGroup(group);
}

extern "C" mono_bool NetworkView_CUSTOM_SetScope(MonoObject* self, ManagedNetworkPlayer player, mono_bool relevancy)
{
    NetworkView* view = NativeObjectOrRecord<NetworkView>(self);
    if (view == nullptr)
        return false;
    NetworkManager* manager = Manager();
    // A missing manager and an unknown player both end as a null record and take the same error
    // path below.
    const ConnectedPlayer* record = manager != nullptr ? manager->GetPlayer(player.index) : nullptr;
    if (record == nullptr)
    {
        // The view's instance ID goes with the message so that the log entry is tied to this view.
        // This is logged as an error and not raised as an exception; the script learns of it from
        // the false result.
        ErrorStringObject(StringPrintf("Player index %d not found when setting scope in network view %s",
                                       player.index, view->GetViewID().ToString().c_str()),
                          view->GetInstanceID());
        return false;
    }
    // The view keeps scope by the slotIndex of the player's record, not by the index the script
    // passed. This is why the record has to be looked up first.
    view->SetScope(record->slotIndex, relevancy != 0);
    return true;
}

extern "C" MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(const ManagedNetworkViewID* viewID)
{
    NetworkManager* manager = Manager();
    // An unknown id answers null without an exception, so scripts can use Find to test whether a
    // view exists.
    NetworkView* view = manager != nullptr ? manager->ViewIDToNetworkView(FromManaged(viewID)) : nullptr;
    return view != nullptr ? GetOrCreateManagedObject(view) : nullptr;
}

// BitStream: the packer of the serialization call running now.

namespace
{
// Shared entry check of the stream calls. Recording the exception returns normally, so each caller
// still has to test for null and leave; the exception is raised only once control is back in
// managed code.
BitstreamPacker* PackerOrRecord(MonoObject* self)
{
    BitstreamPacker* packer = GetBitStreamPacker(self);
    if (packer == nullptr)
        RecordNullReferenceException();
    return packer;
}
} // namespace

// The managed side passes its bool widened to an int, hence the int pointer.
extern "C" void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer == nullptr || value == nullptr)
        return;
    // The packer works on a real bool, so the int is narrowed first and written back afterwards.
    // An input of 5 becomes true and comes back as 1, provided Serialize leaves the flag
    // unchanged.
    bool flag = *value != 0;
    packer->Serialize(flag);
    *value = flag ? 1 : 0;
}

// Only the low byte survives, in both directions: 0x20AC goes in as 0xAC, and the write-back then
// replaces the caller's character with 0x00AC.
extern "C" void BitStream_CUSTOM_Serializec(MonoObject* self, uint16_t* value)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer == nullptr || value == nullptr)
        return;
    // A managed char is 16 bits; 8 of them travel.
    char c = char(*value & 0xFF);
    // The write-back goes through uint8_t because char may be signed. A byte of 0xE9 would
    // otherwise widen to 0xFFE9 and not to 0x00E9.
    packer->Serialize(c);
    *value = uint16_t(uint8_t(c));
}

extern "C" void BitStream_CUSTOM_Serializes(MonoObject* self, short* value)
{
    // The packer is looked up before the pointer is tested, so use outside a serialization call is
    // recorded even when value is null.
    BitstreamPacker* packer = PackerOrRecord(self);
    // The value is handed over in place, so a reading packer can fill the caller's variable
    // without a copy back. The pointer's type selects the Serialize overload; widening it would
    // change what is sent.
    if (packer != nullptr && value != nullptr)
        packer->Serialize(*value);
}

extern "C" void BitStream_CUSTOM_Serializei(MonoObject* self, int* value)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer != nullptr && value != nullptr)
        packer->Serialize(*value);
}

extern "C" void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maxDelta)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    // maxDelta passes through unchecked; how it is used is up to the packer. The same holds for
    // the vector and quaternion forms below.
    if (packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

extern "C" void BitStream_CUSTOM_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    // The managed vector is used directly as a Vector3f, so the two layouts must agree.
    if (packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

extern "C" void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer != nullptr && value != nullptr)
        packer->Serialize(*value, maxDelta);
}

extern "C" void BitStream_CUSTOM_INTERNAL_CALL_Serializen(MonoObject* self, ManagedNetworkViewID* value)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer == nullptr || value == nullptr)
        return;
    // The packer knows the native id type only, so the id is converted, serialized and converted
    // back. The write-back happens while writing too.
    NetworkViewID id = FromManaged(value);
    packer->Serialize(id);
    *value = ToManaged(id);
}

extern "C" void BitStream_CUSTOM_Serialize(MonoObject* self, MonoString** value)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    if (packer == nullptr || value == nullptr)
        return;
    // The incoming string is converted only for writing. While reading it is about to be replaced,
    // so the packer starts with an empty buffer.
    std::string text = packer->IsWriting() ? ManagedStringToStdString(*value) : std::string();
    packer->Serialize(text);
    // Writing leaves the caller's reference alone, so the script keeps its own string object and
    // no new one is allocated.
    if (packer->IsReading())
        *value = StdStringToManagedString(text);
}

extern "C" mono_bool BitStream_CUSTOM_get_isReading(MonoObject* self)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    // Outside a serialization call both this and isWriting answer false, besides the recorded
    // exception, so one being false does not prove the other true.
    return packer != nullptr && packer->IsReading();
}

extern "C" mono_bool BitStream_CUSTOM_get_isWriting(MonoObject* self)
{
    BitstreamPacker* packer = PackerOrRecord(self);
    return packer != nullptr && packer->IsWriting();
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Network.entries.inc"
