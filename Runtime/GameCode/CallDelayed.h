#pragma once
// Callbacks bound to objects, run once the game time reaches their due time,
// optionally repeating, in passes of the player loop selected by a mode mask.
// Timed destruction, coroutine waits, timed script invokes and per-frame
// polling of downloads all ride on this queue.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// Which passes of the frame may run a call.
enum DelayedCallMode
{
    kRunInFixedStep = 0x1,            // inside each fixed time step, after the physics step
    kRunAfterUpdate = 0x2,            // after Update and again after LateUpdate
    kRunEarlyInFrame = 0x4,           // after input processing, before the fixed steps
    kWaitForNextFrame = 0x8,          // not a pass: never before the next frame
    kRunAfterLevelDestroyed = 0x10,   // after the previous level's objects are destroyed
    kRunAfterRendering = 0x20,        // after the cameras and the GUI are rendered
    kRunDelayedDestroy = kRunInFixedStep | kRunAfterUpdate,
    kRunPerFramePoll = kRunAfterUpdate | kWaitForNextFrame,
};

typedef void DelayedCallFunction(Object* object, void* userData);
typedef void DelayedCallCleanup(void* userData);
// Answers whether a queued call's user data matches the data a query was given.
typedef bool DelayedCallCompare(void* callUserData, void* queryUserData);

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)
public:
    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Runs every pending cleanup.
    ~DelayedCallManager() override;

    // Queues a call. A delay of 0 counts as -1 so that the call is due at
    // once; the user data belongs to the call when a cleanup is given.
    void CallDelayed(DelayedCallFunction* callback, PPtr<Object> object, float delay, void* userData,
                     float repeatRate, DelayedCallCleanup* cleanup, int modeMask);

    // One pass: runs the due calls whose mask shares a bit with modeMask.
    virtual void Update(int modeMask);

    bool HasCall(PPtr<Object> object, DelayedCallFunction* callback, DelayedCallCompare* compare = nullptr,
                 void* userData = nullptr) const;
    void CancelCalls(PPtr<Object> object, DelayedCallFunction* callback, DelayedCallCompare* compare = nullptr,
                     void* userData = nullptr);
    void CancelCallsOfCallbacks(PPtr<Object> object, DelayedCallFunction* callbackA,
                                DelayedCallFunction* callbackB);
    void CancelAllCalls(PPtr<Object> object);
    // Runs the cleanup of every queued call and empties the queue.
    void ClearAll();

    size_t GetQueuedCallCount() const;

private:
    struct Node;
    struct PassCursor;

    Node* NewNode();
    void FreeNode(Node* node);
    void Insert(Node* node);
    // Unlinks node, whose predecessor is previous (null at the head), and
    // moves on any running pass that would have visited it next.
    void Unlink(Node* previous, Node* node);
    Node* FindPrevious(const Node* node) const;
    // Unlinks every entry the predicate accepts, then runs their cleanups;
    // user code never runs while the list is being walked.
    template <class Predicate>
    void RemoveMatching(Predicate predicate);

    Node* m_Head;
    Node* m_Tail;
    PassCursor* m_ActivePasses;  // innermost first; a callback may start a nested pass
    uint32_t m_PassCounter;
};

DelayedCallManager& DelayedCallManagerInstance();
DelayedCallManager* DelayedCallManagerInstanceIfExists();

// Queues a call on the manager of slot 9.
void ScheduleDelayedCall(DelayedCallFunction* callback, PPtr<Object> object, float delay,
                         void* userData = nullptr, float repeatRate = 0.0f, DelayedCallCleanup* cleanup = nullptr,
                         int modeMask = kRunDelayedDestroy);

// Destroys the object with DestroyObjectImmediate once delay seconds of game
// time have passed (mask 3: in a fixed step or after Update).
void DestroyObjectDelayed(Object* object, float delay);
void DestroyObjectCallback(Object* object, void* userData);

void RegisterGameCodeClasses();
