#pragma once
// Which class receives which engine message, and with which function. Classes
// register native handlers per message while their init callbacks run; the
// script component class registers one catch-all handler. The handler then
// answers "does class C receive message M" with one bit test.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/DynamicBitset.h"

class Object;

typedef void (*MessageCallback)(Object* receiver, int messageID, const MessageData& data);
typedef bool (*CanHandleMessageCallback)(Object* receiver, int messageID, const MessageData& data);

// The message functions of one class.
class MessageForwarder
{
public:
    MessageForwarder() : m_CatchAll(nullptr), m_CanHandle(nullptr) {}

    void AddCallback(int messageID, MessageCallback callback, int parameterClass);
    void SetCatchAll(MessageCallback catchAll, CanHandleMessageCallback canHandle)
    {
        m_CatchAll = catchAll;
        m_CanHandle = canHandle;
    }

    // Takes the base's handler for every message this class has none for, and
    // its catch-all when this class has none. The receiver check stays own.
    void InheritFrom(const MessageForwarder& base);

    MessageCallback GetCallback(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_Callbacks.size() ? m_Callbacks[size_t(messageID)] : nullptr;
    }
    int GetRegisteredParameterClass(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_ParameterClasses.size() ? m_ParameterClasses[size_t(messageID)]
                                                                               : 0;
    }
    MessageCallback GetCatchAll() const { return m_CatchAll; }
    CanHandleMessageCallback GetCanHandle() const { return m_CanHandle; }

    // Whether this class's functions would take the message at all.
    bool HandlesMessage(const MessageIdentifier& message) const;
    // The receiver test: a native handler always wants it; the catch-all asks
    // its receiver check.
    bool Wants(Object* receiver, const MessageIdentifier& message) const;
    void Call(Object* receiver, int messageID, const MessageData& data) const;

private:
    std::vector<MessageCallback> m_Callbacks;
    std::vector<int> m_ParameterClasses;
    MessageCallback m_CatchAll;
    CanHandleMessageCallback m_CanHandle;
};

class MessageHandler
{
public:
    MessageHandler() : m_ClassCount(0) {}

    // Numbers every message that is not a notification in name order.
    void AssignMessageIDs();
    // Takes the forwarders (one per class ID) and fills the class-by-message bits.
    void BuildClassMessageBits(std::vector<MessageForwarder>& forwarders);

    bool HasMessageCallback(int classID, int messageID) const
    {
        if (classID < 0 || classID >= m_ClassCount || messageID < 0 || size_t(messageID) >= m_Messages.size())
            return false;
        return m_ClassMessageBits.test(size_t(classID) + size_t(messageID) * size_t(m_ClassCount));
    }

    // Switches one class's bit for a message; out-of-range IDs are ignored.
    void SetMessageCallback(int classID, int messageID, bool handles)
    {
        if (classID < 0 || classID >= m_ClassCount || messageID < 0 || size_t(messageID) >= m_Messages.size())
            return;
        m_ClassMessageBits.set(size_t(classID) + size_t(messageID) * size_t(m_ClassCount), handles);
    }

    // Delivers without testing the bit; callers test it first.
    void Dispatch(Object* receiver, int classID, int messageID, const MessageData& data) const;
    bool ComponentWantsMessage(Object* receiver, int classID, int messageID) const;

    int GetMessageCount() const { return int(m_Messages.size()); }
    int GetClassCount() const { return m_ClassCount; }
    // By message ID; null (or 0) for an ID out of range.
    const MessageIdentifier* MessageIDToMessageIdentifier(int messageID) const;
    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameterClass(int messageID) const;
    // -1 when no numbered message has that name.
    int MessageNameToID(const std::string& name) const;

private:
    DynamicBitset m_ClassMessageBits;
    std::vector<MessageForwarder> m_Forwarders;
    int m_ClassCount;
    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int> m_NameToID;
};

MessageHandler& GetMessageHandler();

// Delivers to one object when its class receives the message; true when it was
// handed to a handler.
bool SendMessageToObject(Object& receiver, const MessageIdentifier& message, const MessageData& data);

// The highest registered class ID deriving from Component (abstract classes
// included); computed on first use.
int HighestComponentClassID();
