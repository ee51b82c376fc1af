#include "Runtime/Misc/PluginMessages.h"

#include <atomic>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Without the scripting bridge no game object has scripts, so a found
// object never has a receiver.
class TransformHierarchyTarget : public PluginMessageTarget
{
public:
    PluginMessageDelivery Deliver(const std::string& objectPath, const std::string&,
                                  const PluginMessageValue&) override
    {
        if (FindGameObjectByPath(objectPath.c_str()) == nullptr)
            return kPluginMessageObjectNotFound;
        return kPluginMessageNoReceiver;
    }
};

std::atomic<PluginMessageTarget*> s_Target(nullptr);

PluginMessageTarget& GetTarget()
{
    static TransformHierarchyTarget defaultTarget;
    PluginMessageTarget* target = s_Target.load();
    return target != nullptr ? *target : defaultTarget;
}
}

PluginMessageValue PluginMessageValue::FromString(const char* text)
{
    PluginMessageValue value;
    value.kind = kPluginValueString;
    value.intValue = -1;
    value.floatValue = -1.0f;
    if (text != nullptr)
        value.stringValue = text;
    return value;
}

void SetPluginMessageTarget(PluginMessageTarget* target)
{
    s_Target.store(target);
}

void PluginMessageQueue::Queue(const PluginMessage& message)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(message);
}

void PluginMessageQueue::Deliver()
{
    Mutex::AutoLock lock(m_Mutex);
    PluginMessageTarget& target = GetTarget();
    // By index with the size read again each time: a receiving script may
    // queue more, which grows (and may move) the list during the call. The
    // record is moved out first so the call never sees a moved element.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        const PluginMessage message = std::move(m_Messages[i]);
        switch (target.Deliver(message.objectName, message.methodName, message.argument))
        {
            case kPluginMessageObjectNotFound:
                ConsolePrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
                break;
            case kPluginMessageNoReceiver:
                ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n",
                              message.objectName.c_str(), message.methodName.c_str());
                break;
            case kPluginMessageDelivered:
                break;
        }
    }
    // clear keeps the storage for the next frame's messages.
    m_Messages.clear();
}

size_t PluginMessageQueue::GetCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

PluginMessageQueue& GetPluginMessageQueue()
{
    // Intentionally never destroyed: plugin threads may still queue while
    // the process exits.
    static PluginMessageQueue* queue = new PluginMessageQueue();
    return *queue;
}

void QueuePluginMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessage record;
    if (objectName != nullptr)
        record.objectName = objectName;
    if (methodName != nullptr)
        record.methodName = methodName;
    record.argument = PluginMessageValue::FromString(message);
    GetPluginMessageQueue().Queue(record);
}

void DeliverPluginMessages(PluginMessageQueue& queue)
{
    queue.Deliver();
}
