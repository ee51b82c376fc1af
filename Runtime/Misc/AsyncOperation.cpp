/*
 * Counts references under a mutex and keeps at most one waiter, whose completion pointer doubles
 * as the mark that it is set. SetFinishCallback installs the waiter, and InvokeCoroutine or
 * CleanupCoroutine, whichever comes first, uses it up.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/PPtr.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(1)
    , m_CompletionCallback(nullptr)
    , m_CleanupCallback(nullptr)
    , m_UserData(nullptr)
    , m_WaitingObjectInstanceID(0)
{
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::AddRef()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    ++m_RefCount;
}

void AsyncOperation::Release()
{
    bool last = false;
    {
        Mutex::AutoLock lock(m_RefCountMutex);
        // Decided under the same lock as the decrement: when two threads release at a count of 2,
        // one sees 2 and the other sees 1, so a single thread deletes.
        last = (m_RefCount == 1);
        --m_RefCount;
    }
    // The mutex is a member: it must be unlocked before the object goes.
    if (last)
        delete this;
}

int AsyncOperation::GetRefCount()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    return m_RefCount;
}

void AsyncOperation::SetFinishCallback(CompletionCallback completion, Object* waitingObject, void* userData,
                                       CleanupCallback cleanup)
{
    m_CompletionCallback = completion;
    // The ID is kept instead of the pointer, so a waiter destroyed before completion is found
    // missing by lookup and no dangling pointer is followed.
    m_WaitingObjectInstanceID = waitingObject != nullptr ? waitingObject->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    // A waiter destroyed meanwhile is not called; its cleanup still runs.
    Object* waitingObject = DereferenceInstanceID(m_WaitingObjectInstanceID);
    if (waitingObject != nullptr)
        m_CompletionCallback(waitingObject, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}
