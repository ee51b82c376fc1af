#include "Runtime/GameCode/CallDelayed.h"

#include <new>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

IMPLEMENT_OBJECT_CLASS(DelayedCallManager)

// One queued call. The queue is a singly linked list sorted by due time:
// with 64-bit pointers a node with two links would not fit the 56-byte
// blocks of the delayed-call pool. A call repeats when its rate is not 0.
struct DelayedCallManager::Node
{
    Node* next;
    DelayedCallFunction* callback;
    DelayedCallCleanup* cleanup;
    void* userData;
    float time;
    int earliestFrame;  // -1: no restriction
    float repeatRate;
    int object;         // instance ID of the object the call is bound to
    int modeMask;
    uint32_t passStamp; // the pass counter when the call was queued

    bool Repeats() const { return repeatRate != 0.0f; }
};

// The position of a running pass. Removals keep it valid: a removed entry
// that the pass would visit next is replaced by the one after it.
struct DelayedCallManager::PassCursor
{
    Node* next;      // the entry the pass visits next
    Node* previous;  // the last entry the pass left in place; a cheap guess at the current entry's predecessor
    Node* current;   // the entry being handled; cleared if something removes it meanwhile
    PassCursor* outer;
};

namespace
{
struct TimeAndFrame
{
    float time;
    int frame;
};

// Without a time manager (tools, early start-up) the clock stands at 0.
TimeAndFrame CurrentTimeAndFrame()
{
    TimeManager* timeManager = TimeManagerInstanceIfExists();
    if (timeManager == nullptr)
        return {0.0f, 0};
    return {float(timeManager->GetCurTime()), timeManager->GetFrameCount()};
}

void RunCleanup(DelayedCallCleanup* cleanup, void* userData)
{
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}
} // namespace

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , m_Head(nullptr)
    , m_Tail(nullptr)
    , m_ActivePasses(nullptr)
    , m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // A cleanup may queue a new call; keep going until nothing is left.
    while (m_Head != nullptr)
        ClearAll();
}

DelayedCallManager::Node* DelayedCallManager::NewNode()
{
    static_assert(sizeof(Node) <= size_t(kDelayedCallPoolBlockSize),
                  "a queued call must fit one block of the delayed-call pool");
    void* memory = GetDelayedCallPool().Allocate();
    return memory != nullptr ? new (memory) Node() : nullptr;
}

void DelayedCallManager::FreeNode(Node* node)
{
    node->~Node();
    GetDelayedCallPool().Deallocate(node);
}

void DelayedCallManager::Insert(Node* node)
{
    // Calls queued for later than everything else are common: append at once.
    // Equal due times keep their queuing order.
    if (m_Tail == nullptr || m_Tail->time <= node->time)
    {
        node->next = nullptr;
        if (m_Tail != nullptr)
            m_Tail->next = node;
        else
            m_Head = node;
        m_Tail = node;
        return;
    }

    Node* previous = nullptr;
    Node* position = m_Head;
    while (position != nullptr && position->time <= node->time)
    {
        previous = position;
        position = position->next;
    }
    node->next = position;
    if (previous != nullptr)
        previous->next = node;
    else
        m_Head = node;
}

DelayedCallManager::Node* DelayedCallManager::FindPrevious(const Node* node) const
{
    for (PassCursor* cursor = m_ActivePasses; cursor != nullptr; cursor = cursor->outer)
    {
        if (cursor->previous != nullptr && cursor->previous->next == node)
            return cursor->previous;
    }
    Node* previous = nullptr;
    for (Node* position = m_Head; position != nullptr && position != node; position = position->next)
        previous = position;
    return previous;
}

void DelayedCallManager::Unlink(Node* previous, Node* node)
{
    for (PassCursor* cursor = m_ActivePasses; cursor != nullptr; cursor = cursor->outer)
    {
        if (cursor->next == node)
            cursor->next = node->next;
        if (cursor->previous == node)
            cursor->previous = previous;
        if (cursor->current == node)
            cursor->current = nullptr;
    }
    if (previous != nullptr)
        previous->next = node->next;
    else
        m_Head = node->next;
    if (m_Tail == node)
        m_Tail = previous;
    node->next = nullptr;
}

template <class Predicate>
void DelayedCallManager::RemoveMatching(Predicate predicate)
{
    Node* removed = nullptr;
    Node* removedTail = nullptr;
    Node* previous = nullptr;
    Node* node = m_Head;
    while (node != nullptr)
    {
        Node* following = node->next;
        if (predicate(*node))
        {
            Unlink(previous, node);
            if (removedTail != nullptr)
                removedTail->next = node;
            else
                removed = node;
            removedTail = node;
        }
        else
        {
            previous = node;
        }
        node = following;
    }

    while (removed != nullptr)
    {
        Node* following = removed->next;
        DelayedCallCleanup* cleanup = removed->cleanup;
        void* userData = removed->userData;
        FreeNode(removed);
        RunCleanup(cleanup, userData);
        removed = following;
    }
}

void DelayedCallManager::CallDelayed(DelayedCallFunction* callback, PPtr<Object> object, float delay,
                                     void* userData, float repeatRate, DelayedCallCleanup* cleanup, int modeMask)
{
    if (callback == nullptr)
    {
        ErrorString("A delayed call needs a callback; the call was not queued.");
        RunCleanup(cleanup, userData);
        return;
    }
    Node* node = NewNode();
    if (node == nullptr)
    {
        // The pool has reported the failure; the call's data must not leak.
        RunCleanup(cleanup, userData);
        return;
    }

    TimeAndFrame now = CurrentTimeAndFrame();
    node->callback = callback;
    node->cleanup = cleanup;
    node->userData = userData;
    // A delay of 0 means "as soon as possible": due one second ago, so it
    // sorts before calls that come due at this very time.
    node->time = now.time + (delay == 0.0f ? -1.0f : delay);
    node->earliestFrame = (modeMask & kWaitForNextFrame) ? now.frame + 1 : -1;
    node->repeatRate = repeatRate;
    node->object = object.GetInstanceID();
    node->modeMask = modeMask;
    node->passStamp = m_PassCounter;
    Insert(node);
}

void DelayedCallManager::Update(int modeMask)
{
    TimeAndFrame now = CurrentTimeAndFrame();
    ++m_PassCounter;
    const uint32_t pass = m_PassCounter;

    PassCursor cursor = {nullptr, nullptr, nullptr, m_ActivePasses};
    m_ActivePasses = &cursor;

    // A NaN due time compares as due, so it can never block the queue behind it.
    Node* node = m_Head;
    while (node != nullptr && !(node->time > now.time))
    {
        cursor.next = node->next;
        if ((node->modeMask & modeMask) == 0 || node->passStamp == pass || now.frame < node->earliestFrame)
        {
            cursor.previous = node;
            node = cursor.next;
            continue;
        }

        // Resolving may load the object, and its loading may change the queue.
        cursor.current = node;
        Object* target = PPtr<Object>::FromInstanceID(node->object).Dereference();
        if (cursor.current == nullptr)
        {
            node = cursor.next;
            continue;
        }
        cursor.current = nullptr;

        DelayedCallFunction* callback = node->callback;
        DelayedCallCleanup* cleanup = node->cleanup;
        void* userData = node->userData;

        if (target == nullptr)
        {
            Unlink(FindPrevious(node), node);
            FreeNode(node);
            RunCleanup(cleanup, userData);
        }
        else if (node->Repeats())
        {
            // Moving the node is the same as re-inserting a copy and
            // removing the original: it keeps its pass stamp, and lands
            // after the calls due at the same time.
            Unlink(FindPrevious(node), node);
            node->time += node->repeatRate;
            if (node->modeMask & kWaitForNextFrame)
                node->earliestFrame = now.frame + 1;
            Insert(node);
            callback(target, userData);
        }
        else
        {
            Unlink(FindPrevious(node), node);
            FreeNode(node);
            callback(target, userData);
            RunCleanup(cleanup, userData);
        }
        node = cursor.next;
    }

    m_ActivePasses = cursor.outer;
}

bool DelayedCallManager::HasCall(PPtr<Object> object, DelayedCallFunction* callback, DelayedCallCompare* compare,
                                 void* userData) const
{
    const int instanceID = object.GetInstanceID();
    for (const Node* node = m_Head; node != nullptr; node = node->next)
    {
        if (node->object == instanceID && node->callback == callback &&
            (compare == nullptr || compare(node->userData, userData)))
            return true;
    }
    return false;
}

void DelayedCallManager::CancelCalls(PPtr<Object> object, DelayedCallFunction* callback, DelayedCallCompare* compare,
                                     void* userData)
{
    const int instanceID = object.GetInstanceID();
    RemoveMatching([&](const Node& node) {
        return node.object == instanceID && node.callback == callback &&
               (compare == nullptr || compare(node.userData, userData));
    });
}

void DelayedCallManager::CancelCallsOfCallbacks(PPtr<Object> object, DelayedCallFunction* callbackA,
                                                DelayedCallFunction* callbackB)
{
    const int instanceID = object.GetInstanceID();
    RemoveMatching([&](const Node& node) {
        return node.object == instanceID && (node.callback == callbackA || node.callback == callbackB);
    });
}

void DelayedCallManager::CancelAllCalls(PPtr<Object> object)
{
    const int instanceID = object.GetInstanceID();
    RemoveMatching([&](const Node& node) { return node.object == instanceID; });
}

void DelayedCallManager::ClearAll()
{
    // Detach the whole queue first: cleanups may queue or cancel calls.
    Node* node = m_Head;
    m_Head = nullptr;
    m_Tail = nullptr;
    for (PassCursor* cursor = m_ActivePasses; cursor != nullptr; cursor = cursor->outer)
    {
        cursor->next = nullptr;
        cursor->previous = nullptr;
        cursor->current = nullptr;
    }
    while (node != nullptr)
    {
        Node* following = node->next;
        DelayedCallCleanup* cleanup = node->cleanup;
        void* userData = node->userData;
        FreeNode(node);
        RunCleanup(cleanup, userData);
        node = following;
    }
}

size_t DelayedCallManager::GetQueuedCallCount() const
{
    size_t count = 0;
    for (const Node* node = m_Head; node != nullptr; node = node->next)
        ++count;
    return count;
}

DelayedCallManager& DelayedCallManagerInstance()
{
    return static_cast<DelayedCallManager&>(GetGlobalManager(kDelayedCallManagerSlot));
}

DelayedCallManager* DelayedCallManagerInstanceIfExists()
{
    return dynamic_pptr_cast<DelayedCallManager>(GetGlobalManagerIfExists(kDelayedCallManagerSlot));
}

void ScheduleDelayedCall(DelayedCallFunction* callback, PPtr<Object> object, float delay, void* userData,
                         float repeatRate, DelayedCallCleanup* cleanup, int modeMask)
{
    DelayedCallManager* manager = DelayedCallManagerInstanceIfExists();
    if (manager == nullptr)
    {
        ErrorString("No delayed call manager exists; the call was not queued.");
        RunCleanup(cleanup, userData);
        return;
    }
    manager->CallDelayed(callback, object, delay, userData, repeatRate, cleanup, modeMask);
}

void DestroyObjectCallback(Object* object, void*)
{
    DestroyObjectImmediate(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    ScheduleDelayedCall(&DestroyObjectCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                        kRunDelayedDestroy);
}

void RegisterGameCodeClasses()
{
    DelayedCallManager::RegisterClassStub();
}
