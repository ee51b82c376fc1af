// The networking internal calls the engine registers: every name of the
// managed networking classes, no more and no fewer, as the scripts' API
// lists them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Export/InternalCallRegistration.h"

namespace
{
// Ties a class name to its member names. Both hold plain pointers to string literals, so there is
// nothing to free or copy.
struct ClassCalls
{
    const char* className;
    std::vector<const char*> members;
};

// The test joins an entry to its class as namespace, dot, class, two colons, member, so the
// spelling and case here must match the registration. The order is free, because the comparison
// works on sets. A call added to or removed from one of these classes needs a change here and in
// the total the test asserts.
const std::vector<ClassCalls> kNetworkingCalls = {
    {"Network",
     {
      "InitializeServer", "Internal_InitializeServerDeprecated", "InitializeSecurity",
      "Internal_ConnectToSingleIP", "Internal_ConnectToIPs", "Internal_ConnectToGuid", "Disconnect",
      "CloseConnection", "get_connections", "Internal_GetPlayer", "Internal_AllocateViewID",
      "INTERNAL_CALL_Instantiate", "INTERNAL_CALL_Destroy", "DestroyPlayerObjects",
      "INTERNAL_CALL_Internal_RemoveRPCs", "get_isClient", "get_isServer", "get_peerType", "SetLevelPrefix",
      "GetLastPing", "GetAveragePing", "get_sendRate", "set_sendRate", "get_isMessageQueueRunning",
      "set_isMessageQueueRunning", "SetReceivingEnabled", "Internal_SetSendingGlobal",
      "Internal_SetSendingSpecific", "Internal_GetTime", "get_minimumAllocatableViewIDs",
      "set_minimumAllocatableViewIDs", "get_useNat", "set_useNat", "get_natFacilitatorIP", "set_natFacilitatorIP",
      "get_natFacilitatorPort", "set_natFacilitatorPort", "TestConnection", "TestConnectionNAT",
      "get_connectionTesterIP", "set_connectionTesterIP", "get_connectionTesterPort", "set_connectionTesterPort",
      "HavePublicAddress", "get_maxConnections", "set_maxConnections", "get_proxyIP", "set_proxyIP",
      "get_proxyPort", "set_proxyPort", "get_useProxy", "set_useProxy", "get_proxyPassword", "set_proxyPassword",
      "get_incomingPassword", "set_incomingPassword", "get_logLevel", "set_logLevel"
     }},
    {"NetworkView",
     {
      "Internal_RPC", "Internal_RPC_Target", "get_observed", "set_observed", "get_stateSynchronization",
      "set_stateSynchronization", "Internal_GetViewID", "INTERNAL_CALL_Internal_SetViewID", "get_group",
      "set_group", "SetScope", "INTERNAL_CALL_Find"
     }},
    {"NetworkViewID",
     {
      "get_unassigned", "INTERNAL_CALL_Internal_IsMine", "INTERNAL_CALL_Internal_GetOwner",
      "INTERNAL_CALL_Internal_GetString", "INTERNAL_CALL_Internal_Compare"
     }},
    {"NetworkPlayer",
     {
      "Internal_GetIPAddress", "Internal_GetPort", "Internal_GetGUID", "Internal_GetExternalIP",
      "Internal_GetExternalPort", "Internal_GetLocalIP", "Internal_GetLocalPort", "Internal_GetLocalGUID",
      "Internal_GetPlayerIndex"
     }},
    {"BitStream",
     {
      "Serializeb", "Serializec", "Serializes", "Serializei", "Serializef", "INTERNAL_CALL_Serializev",
      "INTERNAL_CALL_Serializeq", "INTERNAL_CALL_Serializen", "Serialize", "get_isReading", "get_isWriting"
     }},
    {"MasterServer",
     {
      "RegisterHost", "UnregisterHost", "RequestHostList", "ClearHostList", "PollHostList", "get_ipAddress",
      "set_ipAddress", "get_port", "set_port", "get_updateRate", "set_updateRate", "get_dedicatedServer",
      "set_dedicatedServer"
     }},
    {"Ping",
     {
      ".ctor", "get_isDone", "get_time", "get_ip", "DestroyPing"
     }},
};
} // namespace

// Compares two sets in both directions, so a missing name and a surplus one are each reported by
// name. Surplus names are only noticed in the classes of the table; calls of other classes are
// passed over.
TEST(NetworkingInternalCalls, TheRegisteredNamesAreExactlyTheNetworkingAPI)
{
    std::set<std::string> expected;
    std::set<std::string> classes;
    for (const ClassCalls& calls : kNetworkingCalls)
    {
        classes.insert(calls.className);
        for (const char* member : calls.members)
            expected.insert(std::string("NivexEngine.") + calls.className + "::" + member);
    }
    // The classes add up to 58 + 12 + 5 + 9 + 11 + 13 + 5 = 113. The set swallows repeats, so a
    // name typed twice in the table shows up here as a lower total and ends the test before the
    // comparison.
    ASSERT_EQ(expected.size(), 113u);

    size_t count = 0;
    const char* const* names = GetEngineInternalCallNames(&count);
    std::set<std::string> registered;
    for (size_t i = 0; i < count; ++i)
    {
        std::string name = names[i];
        // Both searches take the first match. For "NivexEngine.Ping::.ctor" the dot is at 11 and
        // the colons at 16, so the class is the 4 characters from 12, and the dot of ".ctor" plays
        // no part.
        size_t dot = name.find('.'), colons = name.find("::");
        // With no namespace, as in "Ping::.ctor", the first dot lies behind the colons, and the
        // length computed for the class name below would wrap around.
        if (dot == std::string::npos || colons == std::string::npos || colons < dot)
            continue;
        // The whole class name is looked up, so "NetworkView" is not mistaken for "Network".
        if (name.compare(0, dot, "NivexEngine") != 0 || classes.count(name.substr(dot + 1, colons - dot - 1)) == 0)
            continue;
        // insert reports false in second when the name is already there, which a set would
        // otherwise hide.
        EXPECT_TRUE(registered.insert(name).second) << name << " is registered twice";
    }
    for (const std::string& name : expected)
        EXPECT_EQ(registered.count(name), 1u) << name << " is not registered";
    for (const std::string& name : registered)
        EXPECT_EQ(expected.count(name), 1u) << name << " is registered but not part of the networking API";
}
