#pragma once
// Engine messages: named events sent to the components of a game object.
// Every message is one static MessageIdentifier; start-up numbers those that
// are not notifications so that handlers are found by direct indexing.

#include <cstdint>
#include <cstring>
#include <vector>

class Object;

// The payload of an engine message: what it carries and the value itself or a
// pointer to the object. The type word uses the parameter-class values.
struct MessageData
{
    MessageData() : type(0), data(0) {}
    MessageData(int type_, intptr_t data_) : type(type_), data(data_) {}

    static MessageData FromInt(int value) { return MessageData(kIntType, intptr_t(value)); }
    static MessageData FromBool(bool value) { return MessageData(kBoolType, value ? 1 : 0); }
    static MessageData FromFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return MessageData(kFloatType, intptr_t(bits));
    }
    static MessageData FromObject(int type, Object* object) { return MessageData(type, reinterpret_cast<intptr_t>(object)); }

    int GetInt() const { return int(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = uint32_t(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template <class T> T* GetObject() const { return reinterpret_cast<T*>(data); }

    enum { kIntType = 100000, kBoolType = 100001, kFloatType = 100002 };

    int type;
    intptr_t data;
};

class MessageIdentifier
{
public:
    enum Options
    {
        kNoOptions = 0,
        kMessageToScripts = 1,       // script components may receive it
        kMessageNotification = 2,    // delivered by the notification manager; not numbered
        kMessageSkipsDisabled = 4,   // not delivered to disabled script components
    };

    // What a message carries; the same values name MessageData's type.
    enum ParameterClass
    {
        kNoParameter = 0,
        kGameObjectParameter = 1,
        kComponentParameter = 2,
        kColliderParameter = 56,
        kIntParameter = 100000,
        kBoolParameter = 100001,
        kFloatParameter = 100002,
        kControllerHitParameter = 100003,
        kCollisionParameter = 100004,
    };

    // Registers the identifier in the global list (construction order).
    MessageIdentifier(const char* name, int options, int parameterClass = kNoParameter,
                      const char* scriptParameterName = nullptr);
    // The message handler keeps plain copies; copies are not registered.
    MessageIdentifier(const MessageIdentifier& other);
    MessageIdentifier& operator=(const MessageIdentifier& other) = delete;
    // Identifiers living shorter than the process (tests, plug-ins) leave the list.
    ~MessageIdentifier();

    const char* GetName() const { return m_Name; }
    const char* GetScriptParameterName() const { return m_ScriptParameterName; }
    int GetMessageID() const { return m_MessageID; }
    int GetParameterClass() const { return m_ParameterClass; }
    int GetOptions() const { return m_Options; }
    bool HasOption(int option) const { return (m_Options & option) != 0; }
    int GetNotificationIndex() const { return m_NotificationIndex; }

    void SetMessageID(int messageID) { m_MessageID = messageID; }
    void SetNotificationIndex(int index) { m_NotificationIndex = index; }

    // The registered identifiers in construction order; empty after release.
    static std::vector<MessageIdentifier*>& GetRegisteredMessages();
    static void ReleaseRegisteredList();

    // The first-registered identifier of each distinct name whose notification
    // option matches, in byte-wise name order. Later definitions that differ
    // from the first are reported once per difference.
    static std::vector<MessageIdentifier*> SortedByName(bool notifications);

private:
    const char* m_Name;
    const char* m_ScriptParameterName;
    int m_MessageID;
    int m_ParameterClass;
    int m_Options;
    int m_NotificationIndex;
    bool m_IsRegistered;
};

// The engine's messages.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kDidModifyMeshValidity;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kFailedToConnect;
extern MessageIdentifier kFailedToConnectToMasterServer;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
