/*
 * Routes engine messages to callbacks registered per class. A forwarder holds one class's
 * callbacks by message ID plus an optional catch-all; the handler numbers the messages, copies the
 * forwarders and condenses them into one bit per class and message. The order matters: numbers
 * come first because callbacks are stored under them, then registration and inheritance, then the
 * bit table. A send then tests the class's bit and calls through the handler's copy of the
 * forwarder.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// The two arrays grow together, so an index valid in one is valid in the other: ID 5 on an empty
// forwarder makes both six long, with 0 to 4 left null. Registering the same ID again replaces the
// earlier callback.
void MessageForwarder::AddCallback(int messageID, MessageCallback callback, int parameterClass)
{
    if (messageID < 0)
        return;
    if (m_Callbacks.size() <= size_t(messageID))
    {
        m_Callbacks.resize(size_t(messageID) + 1, nullptr);
        m_ParameterClasses.resize(size_t(messageID) + 1, 0);
    }
    m_Callbacks[size_t(messageID)] = callback;
    m_ParameterClasses[size_t(messageID)] = parameterClass;
}

void MessageForwarder::InheritFrom(const MessageForwarder& base)
{
    if (m_Callbacks.size() < base.m_Callbacks.size())
    {
        m_Callbacks.resize(base.m_Callbacks.size(), nullptr);
        m_ParameterClasses.resize(base.m_Callbacks.size(), 0);
    }
    // Only empty places are filled, so a class's own callback wins over its base's. The parameter
    // class travels with the callback it describes.
    for (size_t i = 0; i < base.m_Callbacks.size(); ++i)
    {
        if (m_Callbacks[i] == nullptr)
        {
            m_Callbacks[i] = base.m_Callbacks[i];
            m_ParameterClasses[i] = base.m_ParameterClasses[i];
        }
    }
    if (m_CatchAll == nullptr)
        m_CatchAll = base.m_CatchAll;
}

// The answer for a whole class, with no object to ask: a catch-all counts only for messages marked
// for scripts.
bool MessageForwarder::HandlesMessage(const MessageIdentifier& message) const
{
    if (GetCallback(message.GetMessageID()) != nullptr)
        return true;
    return m_CatchAll != nullptr && message.HasOption(MessageIdentifier::kMessageToScripts);
}

// The answer for one object: unlike HandlesMessage, it lets the catch-all's check look at the
// receiver, passing empty message data.
bool MessageForwarder::Wants(Object* receiver, const MessageIdentifier& message) const
{
    if (GetCallback(message.GetMessageID()) != nullptr)
        return true;
    if (m_CatchAll == nullptr || !message.HasOption(MessageIdentifier::kMessageToScripts))
        return false;
    // A catch-all without a check takes everything it is given.
    return m_CanHandle == nullptr || m_CanHandle(receiver, message.GetMessageID(), MessageData());
}

// The script option is not tested here, so the catch-all gets whatever ID has no callback of its
// own; SendMessageToObject filters before it gets this far.
void MessageForwarder::Call(Object* receiver, int messageID, const MessageData& data) const
{
    MessageCallback callback = GetCallback(messageID);
    if (callback == nullptr)
        callback = m_CatchAll;
    if (callback != nullptr)
        callback(receiver, messageID, data);
}

void MessageHandler::AssignMessageIDs()
{
    std::vector<MessageIdentifier*> sorted = MessageIdentifier::SortedByName(false);

    m_Messages.clear();
    m_NameToID.clear();
    m_Messages.reserve(sorted.size());
    // The ID is the position in the sorted list, so m_Messages can be indexed by ID directly.
    for (size_t id = 0; id < sorted.size(); ++id)
    {
        m_NameToID[sorted[id]->GetName()] = int(id);
        m_Messages.push_back(MessageIdentifier(*sorted[id]));
        m_Messages.back().SetMessageID(int(id));
    }

    // Identifiers sharing a name share the ID.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        // The table holds copies, so the registered identifiers need their number set here.
        // Notifications are passed over and keep the ID they had.
        if (message->HasOption(MessageIdentifier::kMessageNotification))
            continue;
        std::map<std::string, int>::const_iterator found = m_NameToID.find(message->GetName());
        if (found != m_NameToID.end())
            message->SetMessageID(found->second);
    }
}

void MessageHandler::BuildClassMessageBits(std::vector<MessageForwarder>& forwarders)
{
    // A copy: callbacks added to the caller's forwarders afterwards have no effect until the table
    // is built again.
    m_Forwarders = forwarders;
    m_ClassCount = int(m_Forwarders.size());
    const size_t messageCount = m_Messages.size();
    // Emptying first makes the second resize set every bit to false, not just the added ones.
    m_ClassMessageBits.resize(0);
    m_ClassMessageBits.resize(messageCount * size_t(m_ClassCount), false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarders[size_t(classID)];
        for (size_t messageID = 0; messageID < messageCount; ++messageID)
        {
            const MessageIdentifier& message = m_Messages[messageID];
            bool handles = forwarder.HandlesMessage(message);
            if (handles)
            {
                int registered = forwarder.GetRegisteredParameterClass(int(messageID));
                // A registered class of 0 skips the comparison. On a mismatch the error is
                // reported and the bit stays off.
                if (registered != 0 && registered != message.GetParameterClass())
                {
                    std::string text = StringPrintf(
                        "The message: %s in the class with classID: %d uses a parameter type that is different "
                        "from the message's parameter type: %d != %d.",
                        message.GetName(), classID, registered, message.GetParameterClass());
                    ReportMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
                    handles = false;
                }
            }
            // The classes of one message lie side by side: with 300 classes, class 5 and message 2
            // use bit 5 + 2 * 300 = 605.
            m_ClassMessageBits.set(size_t(classID) + messageID * size_t(m_ClassCount), handles);
        }
    }
}

// Checks the class range but not the bit table, which is left to the caller.
void MessageHandler::Dispatch(Object* receiver, int classID, int messageID, const MessageData& data) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return;
    m_Forwarders[size_t(classID)].Call(receiver, messageID, data);
}

bool MessageHandler::ComponentWantsMessage(Object* receiver, int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || size_t(messageID) >= m_Messages.size())
        return false;
    return m_Forwarders[size_t(classID)].Wants(receiver, m_Messages[size_t(messageID)]);
}

// The pointer leads into m_Messages, so it is good only until AssignMessageIDs runs again.
const MessageIdentifier* MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_Messages.size())
        return nullptr;
    return &m_Messages[size_t(messageID)];
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message != nullptr ? message->GetName() : nullptr;
}

int MessageHandler::MessageIDToParameterClass(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message != nullptr ? message->GetParameterClass() : 0;
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_NameToID.find(name);
    return found != m_NameToID.end() ? found->second : -1;
}

MessageHandler& GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

// True means that the class has a receiver for the message, not that this particular object acted
// on it.
bool SendMessageToObject(Object& receiver, const MessageIdentifier& message, const MessageData& data)
{
    MessageHandler& handler = GetMessageHandler();
    const int classID = receiver.ClassID();
    if (!handler.HasMessageCallback(classID, message.GetMessageID()))
        return false;
    handler.Dispatch(&receiver, classID, message.GetMessageID(), data);
    return true;
}

int HighestComponentClassID()
{
    static int highest = -1;
    if (highest < 0)
    {
        std::vector<int> componentClasses;
        Object::CollectDerivedClassIDs(2, componentClasses, false);
        if (componentClasses.empty())
            return 0;  // registry not built yet; try again later
        // Taking the last entry relies on the list being in ascending order. The result is then
        // kept, so classes registered later do not raise it.
        highest = componentClasses.back();
    }
    return highest;
}
