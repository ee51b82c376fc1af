#pragma once
// Messages from native plugins to scripts. A plugin names a game object, a
// method and a string, from any thread and at any time; the message is
// copied into a locked queue and the player loop delivers the queue once per
// frame on the main thread, between the scripts' late update and rendering.

#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"

enum PluginMessageValueKind
{
    kPluginValueNone = 1,
    kPluginValueInt = 2,
    kPluginValueFloat = 3,
    kPluginValueString = 4,
    kPluginValueArray = 5,
};

// The argument of a message. Copies are deep.
struct PluginMessageValue
{
    int kind = kPluginValueNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    std::vector<PluginMessageValue> arrayValue;

    // The form QueuePluginMessage gives a string: integer and float -1, no
    // array elements; null becomes the empty string.
    static PluginMessageValue FromString(const char* text);
};

struct PluginMessage
{
    std::string objectName; // path of the receiving game object; empty for null
    std::string methodName; // empty for null
    PluginMessageValue argument;
};

enum PluginMessageDelivery
{
    kPluginMessageDelivered = 0,
    kPluginMessageObjectNotFound = 1,
    kPluginMessageNoReceiver = 2, // found, but no active script has the method
};

// Finding the named game object and calling the method on its scripts. The
// default finds game objects by path through the transform hierarchy and
// knows no scripts until the scripting bridge installs its own.
class PluginMessageTarget
{
public:
    virtual ~PluginMessageTarget() {}
    virtual PluginMessageDelivery Deliver(const std::string& objectPath, const std::string& methodName,
                                          const PluginMessageValue& argument) = 0;
};

// Installs the target of deliveries; null returns to the default.
void SetPluginMessageTarget(PluginMessageTarget* target);

class PluginMessageQueue
{
public:
    // Appends a copy; callable from any thread.
    void Queue(const PluginMessage& message);
    // Delivers every queued message in queue order and empties the queue.
    // Messages queued during the delivery (by a script receiving one, on the
    // main thread) are delivered in the same pass, after the others.
    void Deliver();
    size_t GetCount();

private:
    // Recursive, so a script that queues while receiving does not block.
    Mutex m_Mutex;
    std::vector<PluginMessage> m_Messages;
};

// The process-wide queue, made on first use and never destroyed.
PluginMessageQueue& GetPluginMessageQueue();

// The entry point for native plugins; each argument may be null.
void QueuePluginMessage(const char* objectName, const char* methodName, const char* message);
// Called once per frame by the player loop, on the main thread.
void DeliverPluginMessages(PluginMessageQueue& queue);
