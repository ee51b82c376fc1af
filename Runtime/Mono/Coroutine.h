#pragma once
// The native record of a running coroutine. A script method that returns an
// IEnumerator is stepped by MoveNext; the value it yields decides the wait:
// a delayed call of the behaviour (next frame, seconds, fixed step, end of
// frame), another coroutine finishing, or an asynchronous operation's
// completion. Every party that will resume the coroutine later holds one
// reference; the record goes when the last one does, unless a managed
// "Coroutine" handle still points at it, whose finalizer then frees it.
//
// The finalizer runs on the runtime's finalizer thread: every change of the
// reference count and the handle flag happens under one lock, so the
// finalizer's test-and-free never interleaves with the main thread's counting.

#include <cstdint>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AsyncOperation;
class MonoBehaviour;
class Object;
struct CoroutineState;

struct CoroutineListNode : public IntrusiveListNode
{
    explicit CoroutineListNode(CoroutineState* owner_) : owner(owner_) {}
    CoroutineState* owner;
};

struct CoroutineState
{
    CoroutineState();

    MonoObject* m_Iterator;
    uint32_t m_IteratorHandle;
    MonoMethod* m_Method;  // null when started from an iterator
    MonoMethod* m_MoveNext;
    MonoMethod* m_Current;
    void* m_MoveNextEntryPoint;
    void* m_CurrentEntryPoint;
    MonoBehaviour* m_Behaviour;
    int m_RefCount;
    bool m_IsReferencedByHandle;
    bool m_DoneRunning;
    CoroutineState* m_Waiter;      // waits for this one to finish
    CoroutineState* m_WaitingFor;  // this one waits for it
    AsyncOperation* m_AsyncOperation;
    CoroutineListNode m_ListNode;

    void AddRef();
    // Drops one reference; at 0 the coroutine ends (its waiter is dropped,
    // not resumed) and, unless a handle holds it, the record is freed.
    void Release();
    // One step: MoveNext, then the wait for the yielded value.
    void Run();

    // Delayed-call and completion callbacks; userData is the record.
    static void Continue(Object* object, void* userData);
    static void CleanupReference(void* userData);
    // The keyboard wait: a delayed call polling once per frame, continuing
    // the coroutine once the keyboard has closed. StopAllCoroutines cancels it
    // with the continue calls.
    static void WaitForKeyboard(Object* object, void* userData);
    // The managed handle's finalizer.
    static void ReleaseFromManagedHandle(CoroutineState* state);

private:
    void ScheduleWait(MonoObject* yielded);
    void FreeRecord();
};

// Records that are alive (allocated, not yet freed), for leak checks.
int GetLiveCoroutineRecordCount();

// The managed "Coroutine" handle of a record (held-by-handle set by the caller).
MonoObject* NewManagedCoroutineHandle(CoroutineState* state);
CoroutineState* CoroutineStateFromManagedHandle(MonoObject* handle);

// The managed "AsyncOperation" (or a subclass) handle of an operation. The
// handle takes over one reference that the caller passes with it; its
// finalizer drops it.
MonoObject* NewManagedAsyncOperation(AsyncOperation* operation, MonoClass* klass = nullptr);
AsyncOperation* AsyncOperationFromManagedHandle(MonoObject* handle);
// Forgets the handle's operation (after its reference was dropped).
void ClearManagedAsyncOperation(MonoObject* handle);
