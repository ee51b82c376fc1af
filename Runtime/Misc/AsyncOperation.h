#pragma once
// AsyncOperation: a reference-counted handle of work done in the background.
// Scripts hold one through a managed wrapper and poll it, or wait for it in a
// coroutine: the coroutine installs a completion callback with its behaviour
// as the waiting object, and a cleanup callback that runs in every case.
//
// The count is guarded by the operation's own mutex, so the last Release may
// come from any thread (the managed finalizer's among them).

#include "Runtime/Threads/Mutex.h"

class Object;

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* waitingObject, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    virtual ~AsyncOperation();

    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() const = 0;
    // 0 to 1.
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}

    void AddRef();
    // Deletes the operation when the last reference goes.
    void Release();
    int GetRefCount();

    // Stores the waiter: its instance ID (0 for none), the user data and both
    // callbacks. All null detaches a waiter.
    void SetFinishCallback(CompletionCallback completion, Object* waitingObject, void* userData,
                           CleanupCallback cleanup);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

    // When a waiter is set: calls the completion with the waiting object if
    // it still exists (loading it when needed), then always the cleanup; the
    // waiter is then cleared.
    void InvokeCoroutine();
    // When a waiter is set: runs only its cleanup and clears it. For
    // operations that will never complete.
    void CleanupCoroutine();

private:
    Mutex m_RefCountMutex;
    int m_RefCount;
    CompletionCallback m_CompletionCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int m_WaitingObjectInstanceID;
};
