/*
 * Keeps a process-wide list of message identifiers and turns it into name-ordered lists with one
 * entry per name. The public constructor adds an identifier to the list and the destructor takes
 * it out, while copies stay outside it. SortedByName reads the list, picks either the
 * notifications or the other messages, and reports later definitions that disagree with the first
 * of their name. Both numbers of a new identifier stay -1 until a caller writes them from its
 * place in such a sorted list, so identifiers have to be constructed before that list is taken.
 * The engine's own messages are defined at the end.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <map>
#include <string>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Plain pointer, zero before any constructor runs, so that identifiers of any
// translation unit can register during static initialisation and leave it at
// exit in whatever order.
std::vector<MessageIdentifier*>* gRegisteredMessages = nullptr;

// Null matches only null, so a missing script parameter name differs from an empty one.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Compares the text instead of the addresses, so two definitions with separate but equal strings
// share one map key. "SetLightmapIndex" comes before "ShiftLightmapIndex" because 'e' is less than
// 'h'.
struct ByteWiseLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
} // namespace

// Keeps the pointers without copying the text, so both strings must outlive the identifier and its
// copies. A null name is replaced because the sort hands names to strcmp and std::string; a null
// script parameter name stays null.
MessageIdentifier::MessageIdentifier(const char* name, int options, int parameterClass,
                                     const char* scriptParameterName)
    : m_Name(name != nullptr ? name : "")
    , m_ScriptParameterName(scriptParameterName)
    , m_MessageID(-1)
    , m_ParameterClass(parameterClass)
    , m_Options(options)
    , m_NotificationIndex(-1)
    , m_IsRegistered(true)
{
    GetRegisteredMessages().push_back(this);
}

// Takes the numbers as they stand now. A later SetMessageID on the original does not reach the
// copy, so number first and copy afterwards.
MessageIdentifier::MessageIdentifier(const MessageIdentifier& other)
    : m_Name(other.m_Name)
    , m_ScriptParameterName(other.m_ScriptParameterName)
    , m_MessageID(other.m_MessageID)
    , m_ParameterClass(other.m_ParameterClass)
    , m_Options(other.m_Options)
    , m_NotificationIndex(other.m_NotificationIndex)
    , m_IsRegistered(false)
{
}

MessageIdentifier::~MessageIdentifier()
{
    // Tests the pointer itself, since GetRegisteredMessages would create a new list for an
    // identifier destroyed after the release.
    if (!m_IsRegistered || gRegisteredMessages == nullptr)
        return;
    std::vector<MessageIdentifier*>& list = *gRegisteredMessages;
    // Closes the gap without reordering the rest: construction order decides which of several
    // definitions counts as the first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<MessageIdentifier*>& MessageIdentifier::GetRegisteredMessages()
{
    // The first caller creates the list. After a release the next call starts a new empty one.
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = new std::vector<MessageIdentifier*>();
    return *gRegisteredMessages;
}

// Frees the list alone; the identifiers belong to whoever defined them.
void MessageIdentifier::ReleaseRegisteredList()
{
    delete gRegisteredMessages;
    gRegisteredMessages = nullptr;
}

// Changes no identifier; callers use the position in the result as the number. With only the
// messages below, false gives "ForceRecreateCollider" at 0 and "OnApplicationFocus" at 1, and true
// gives just "OnDestroyedComponent".
std::vector<MessageIdentifier*> MessageIdentifier::SortedByName(bool notifications)
{
    std::map<const char*, MessageIdentifier*, ByteWiseLess> byName;
    for (MessageIdentifier* message : GetRegisteredMessages())
    {
        // Filtering comes before the insert, so a notification and an ordinary message of the same
        // name are never compared.
        if (message->HasOption(kMessageNotification) != notifications)
            continue;
        // insert leaves an existing entry untouched and returns it, which is how the earlier
        // definition is found for the comparison.
        std::pair<std::map<const char*, MessageIdentifier*, ByteWiseLess>::iterator, bool> inserted =
            byName.insert(std::make_pair(message->GetName(), message));
        if (inserted.second)
            continue;

        // The first definition stays; every difference is one report.
        const MessageIdentifier& first = *inserted.first->second;
        const std::string name = message->GetName();
        // Class and script name share one report. A second "OnTriggerEnter" with class 100000
        // against the first one's 56 would end up here.
        if (first.GetParameterClass() != message->GetParameterClass() ||
            !SameText(first.GetScriptParameterName(), message->GetScriptParameterName()))
        {
            ReportMessageString("There are conflicting definitions of the message: " + name +
                                    ". The parameter of one message has to be the same across all definitions "
                                    "of that message.",
                                0, __FILE__, __LINE__, kLogModeError);
        }
        // Tested separately, so a duplicate that differs in parameter and in options is reported
        // twice.
        if (first.GetOptions() != message->GetOptions())
        {
            ReportMessageString("There are conflicting options of the message: " + name, 0, __FILE__, __LINE__,
                                kLogModeError);
        }
    }

    // The map already iterates in name order, so no further sort is needed.
    std::vector<MessageIdentifier*> sorted;
    sorted.reserve(byName.size());
    for (const auto& entry : byName)
        sorted.push_back(entry.second);
    return sorted;
}

// The engine's messages, constructed together so that one translation unit
// fixes their registration order.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", MessageIdentifier::kMessageToScripts, 56);
MessageIdentifier kOnTriggerExit("OnTriggerExit", MessageIdentifier::kMessageToScripts, 56);
MessageIdentifier kOnTriggerStay("OnTriggerStay", MessageIdentifier::kMessageToScripts, 56);
// 100004 is kCollisionParameter, whereas the trigger messages carry 56, kColliderParameter.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", MessageIdentifier::kMessageToScripts, 100004);
MessageIdentifier kOnCollisionExit("OnCollisionExit", MessageIdentifier::kMessageToScripts, 100004);
MessageIdentifier kOnCollisionStay("OnCollisionStay", MessageIdentifier::kMessageToScripts, 100004);
MessageIdentifier kOnJointBreak("OnJointBreak", MessageIdentifier::kMessageToScripts, 100002);
// Without kMessageToScripts the message is not meant for script components.
MessageIdentifier kTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions, 100000);
MessageIdentifier kOnParticleCollision("OnParticleCollision", MessageIdentifier::kMessageToScripts, 1);
MessageIdentifier kDidModifyMeshValidity("OnDidModifyMeshValidity", MessageIdentifier::kNoOptions, 0);
// Sorting and duplicate detection use the string, which here differs from the variable's name.
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kLayersChanged("OnLayersChanged", MessageIdentifier::kNoOptions, 0);
// The one notification in this set: SortedByName(false) leaves it out, and its index comes from
// the NotificationManager constructor.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent", MessageIdentifier::kMessageNotification, 0);
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, 2);
MessageIdentifier kBecameVisible("OnBecameVisible", MessageIdentifier::kMessageToScripts, 0);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MessageIdentifier::kMessageToScripts, 0);
// The options are bits: 1 | 4 gives 5, and HasOption finds either one.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject",
                                      MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageSkipsDisabled, 0);
MessageIdentifier kPreCull("OnPreCull", MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageSkipsDisabled, 0);
MessageIdentifier kPostRender("OnPostRender",
                              MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageSkipsDisabled, 0);
MessageIdentifier kPreRender("OnPreRender", MessageIdentifier::kMessageToScripts | MessageIdentifier::kMessageSkipsDisabled,
                             0);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kMessageToScripts, 100003);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", MessageIdentifier::kMessageToScripts, 100000);
// An integer parameter with a script parameter name as well; another definition of this message
// must match both.
MessageIdentifier kServerInitialized("OnServerInitialized", MessageIdentifier::kMessageToScripts, 100000, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", MessageIdentifier::kMessageToScripts, 100000, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", MessageIdentifier::kMessageToScripts, 0);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kMessageToScripts, 100000,
                                      "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kMessageToScripts, 100000,
                                          "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", MessageIdentifier::kMessageToScripts, 100000,
                                   "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", MessageIdentifier::kMessageToScripts,
                                                 100000, "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", MessageIdentifier::kMessageToScripts,
                                                100000, "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kMessageToScripts, 100000,
                                     "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kMessageToScripts, 100000);
MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kMessageToScripts, 100001);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kMessageToScripts, 100001);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kMessageToScripts, 0);
MessageIdentifier kTerrainChanged("OnTerrainChanged", MessageIdentifier::kMessageToScripts, 100000,
                                  "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", MessageIdentifier::kMessageToScripts, 100000);
