/*
 * Runs script iterators as coroutines, one CoroutineState record per iterator. Run calls MoveNext;
 * if there is more it reads Current, and ScheduleWait chooses by the yielded object's class what
 * will continue the record: a delayed call, another coroutine's end, an asynchronous operation, a
 * download or the closing keyboard. A pending wait holds a reference, returned through
 * CleanupReference or by the awaited record, and the coroutine is over when the count reaches
 * zero. A managed handle is not counted; its flag only postpones freeing the record. Counts change
 * under one mutex shared by all records.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>

#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Serializes the reference counting of every record with the finalizer
// thread's release; recursive, since a release can release a waiter.
Mutex gCoroutineMutex;
std::atomic<int> gLiveRecords(0);

const int kPlainLogMode = 4;

MonoClassField* FirstFieldOf(MonoClass* klass, const char* name)
{
    return klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
}

// Gives null alike for a null handle, a class without the field and a field that holds null, so
// callers need a single test.
void* ReadNativePointerField(MonoObject* handle)
{
    if (handle == nullptr)
        return nullptr;
    MonoClassField* field = FirstFieldOf(mono_object_get_class(handle), "m_NativePtr");
    if (field == nullptr)
        return nullptr;
    void* pointer = nullptr;
    mono_field_get_value(handle, field, &pointer);
    return pointer;
}

MonoObject* NewHandleObject(MonoClass* klass, void* nativePointer)
{
    if (klass == nullptr)
        return nullptr;
    MonoObject* handle = NewManagedObjectOfClass(klass);
    MonoClassField* field = FirstFieldOf(klass, "m_NativePtr");
    if (handle == nullptr || field == nullptr)
        return nullptr;
    mono_field_set_value(handle, field, &nativePointer);
    return handle;
}

// The delayed call carries a reference that the caller must take beforehand; CleanupReference
// gives it back.
void ScheduleContinue(CoroutineState* state, float delay, int modeMask)
{
    ScheduleDelayedCall(&CoroutineState::Continue, PPtr<Object>(state->m_Behaviour), delay, state, 0.0f,
                        &CoroutineState::CleanupReference, modeMask);
}

bool IsSameCoroutineRecord(void* callUserData, void* queryUserData)
{
    return callUserData == queryUserData;
}

}

// Polls once per frame; the coroutine goes on once the keyboard has closed
// (a script waits for the user to finish typing, not for the keyboard to open).
void CoroutineState::WaitForKeyboard(Object* object, void* userData)
{
    if (KeyboardIsActive())
        return;
    CoroutineState* state = static_cast<CoroutineState*>(userData);
    // Cancelling drops the wait's reference, so this extra one keeps the record alive through
    // Continue. The cancel has to precede Continue, which may schedule a new keyboard wait for the
    // same record that the cancel would also match.
    state->AddRef();
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->CancelCalls(PPtr<Object>(object), &CoroutineState::WaitForKeyboard, &IsSameCoroutineRecord, state);
    CoroutineState::Continue(object, state);
    state->Release();
}

// The count starts at 1, so whoever creates the record owes it one Release.
CoroutineState::CoroutineState()
    : m_Iterator(nullptr),
      m_IteratorHandle(0),
      m_Method(nullptr),
      m_MoveNext(nullptr),
      m_Current(nullptr),
      m_MoveNextEntryPoint(nullptr),
      m_CurrentEntryPoint(nullptr),
      m_Behaviour(nullptr),
      m_RefCount(1),
      m_IsReferencedByHandle(false),
      m_DoneRunning(false),
      m_Waiter(nullptr),
      m_WaitingFor(nullptr),
      m_AsyncOperation(nullptr),
      m_ListNode(this)
{
    ++gLiveRecords;
}

int GetLiveCoroutineRecordCount()
{
    return gLiveRecords.load();
}

void CoroutineState::AddRef()
{
    Mutex::AutoLock lock(gCoroutineMutex);
    ++m_RefCount;
}

// Reached once the count is zero and no managed handle is left, with gCoroutineMutex held. The
// record is deleted here, so callers must not touch a member afterwards.
void CoroutineState::FreeRecord()
{
    if (m_IteratorHandle != 0)
        mono_gchandle_free(m_IteratorHandle);
    m_IteratorHandle = 0;
    --gLiveRecords;
    delete this;
}

void CoroutineState::Release()
{
    Mutex::AutoLock lock(gCoroutineMutex);
    --m_RefCount;
    if (m_RefCount > 0)
        return;
    // A record kept only by its handle stays as a marker: yielding that handle later finds this
    // flag and goes on at once.
    m_DoneRunning = true;
    if (CoroutineState* waiter = m_Waiter)
    {
        // Run takes the waiter itself when the iterator finishes, so one still set here belongs to
        // a coroutine that ended early, for example by an exception. The waiter is not continued;
        // it only loses the reference its wait held, and may end too. Both links are cleared first
        // so that its own Release does not come back to this record.
        m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        waiter->Release();
    }
    if (m_WaitingFor != nullptr)
    {
        m_WaitingFor->m_Waiter = nullptr;
        m_WaitingFor = nullptr;
    }
    m_ListNode.RemoveFromList();
    if (AsyncOperation* operation = m_AsyncOperation)
    {
        m_AsyncOperation = nullptr;
        // The operation may outlive this record through other references, so the callback, which
        // carries the record as user data, is cleared before the reference is dropped.
        operation->SetFinishCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (!m_IsReferencedByHandle)
        FreeRecord();
}

// Settles with Release, under the same mutex, which of the two frees the record: the one that
// comes second.
void CoroutineState::ReleaseFromManagedHandle(CoroutineState* state)
{
    if (state == nullptr)
        return;
    Mutex::AutoLock lock(gCoroutineMutex);
    if (!state->m_IsReferencedByHandle)
        return;
    if (state->m_RefCount != 0)
    {
        // Still running: its last release frees it.
        state->m_IsReferencedByHandle = false;
        return;
    }
    state->FreeRecord();
}

void CoroutineState::CleanupReference(void* userData)
{
    static_cast<CoroutineState*>(userData)->Release();
}

void CoroutineState::Continue(Object* object, void* userData)
{
    CoroutineState* state = static_cast<CoroutineState*>(userData);
    if (object == nullptr || object != state->m_Behaviour)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    state->Run();
}

void CoroutineState::Run()
{
    // Read before MoveNext, since script code may destroy the behaviour while the ID is still
    // needed to log an exception.
    const int behaviourID = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    // Keeps the members valid while script code runs. The count is read with this reference still
    // held: a pending call's reference plus this one makes 2 and the coroutine goes on, but if
    // MoveNext stops it, 1 is left and the Release below ends the record. After that no member may
    // be touched.
    AddRef();
    MonoObject* exception = nullptr;
    const bool more = InvokeBoolWithoutArguments(m_MoveNext, m_MoveNextEntryPoint, m_Iterator, &exception);
    int count;
    {
        Mutex::AutoLock lock(gCoroutineMutex);
        count = m_RefCount;
    }
    Release();
    // Nothing else refers to it: it was stopped while MoveNext ran (and may be gone).
    if (count == 1)
        return;
    // No new wait is scheduled after an exception, so the coroutine ends once the remaining
    // references are returned.
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviourID);
        return;
    }
    if (!more)
    {
        if (CoroutineState* waiter = m_Waiter)
        {
            // Both links are cleared before the waiter runs, as it may start another wait right
            // away. The Release after it returns the reference taken in ScheduleWait when the wait
            // began.
            m_Waiter = nullptr;
            waiter->m_WaitingFor = nullptr;
            if (waiter->m_Behaviour != nullptr)
                waiter->Run();
            waiter->Release();
        }
        return;
    }
    if (m_Behaviour == nullptr)
        return;
    MonoObject* current = InvokeObjectWithoutArguments(m_Current, m_CurrentEntryPoint, m_Iterator, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviourID);
        return;
    }
    ScheduleWait(current);
}

// A branch that starts a wait takes one reference, and whatever ends that wait gives it back; a
// new branch must keep this balance or the record leaks or goes too early. An object that matches
// no class is treated like a yielded null, and so is a download or keyboard whose native pointer
// is null.
void CoroutineState::ScheduleWait(MonoObject* yielded)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (yielded == nullptr || manager == nullptr)
    {
        AddRef();
        ScheduleContinue(this, 0.0f, kRunPerFramePoll);
        return;
    }
    const EngineClassCache& common = manager->GetCommonClasses();
    MonoClass* klass = mono_object_get_class(yielded);
    // A class missing from the cache is null and matches nothing, so its branch is skipped.
    auto isA = [klass](MonoClass* base) { return base != nullptr && mono_class_is_subclass_of(klass, base, false); };

    if (isA(common.waitForSeconds))
    {
        float seconds = 0.0f;
        if (MonoClassField* field = mono_class_get_field_from_name(common.waitForSeconds, "m_Seconds"))
            mono_field_get_value(yielded, field, &seconds);
        AddRef();
        ScheduleContinue(this, seconds, kRunPerFramePoll);
    }
    else if (isA(common.waitForFixedUpdate))
    {
        AddRef();
        ScheduleContinue(this, 0.0f, kRunInFixedStep);
    }
    else if (isA(common.waitForEndOfFrame))
    {
        AddRef();
        ScheduleContinue(this, 0.0f, kRunAfterRendering);
    }
    else if (isA(common.coroutine))
    {
        CoroutineState* awaited = CoroutineStateFromManagedHandle(yielded);
        if (awaited == nullptr)
        {
            AddRef();
            ScheduleContinue(this, 0.0f, kRunPerFramePoll);
        }
        else if (awaited->m_DoneRunning)
        {
            // The awaited coroutine is already over, so this one runs on at once, nested inside
            // the Run that yielded; the extra reference protects the record meanwhile.
            AddRef();
            Continue(m_Behaviour, this);
            Release();
        }
        else if (awaited->m_Waiter != nullptr)
        {
            // Neither a reference nor a call is set up here, so this yield does not continue the
            // coroutine.
            ReportMessageString("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                "coroutine can wait for another coroutine!",
                                0, __FILE__, __LINE__, kPlainLogMode, m_Behaviour->GetInstanceID());
        }
        else
        {
            // The two pointers are a pair: Run and Release clear both, so they must also be set
            // together. The awaited record gives the reference back, in Run or in its last
            // Release.
            awaited->m_Waiter = this;
            m_WaitingFor = awaited;
            AddRef();
        }
    }
    else if (isA(common.asyncOperation) && AsyncOperationFromManagedHandle(yielded) != nullptr)
    {
        AsyncOperation* operation = AsyncOperationFromManagedHandle(yielded);
        // One reference for whichever wait follows; the second-waiter case
        // takes no extra one, or it would never be released.
        AddRef();
        if (operation->IsDone())
            ScheduleContinue(this, 0.0f, kRunPerFramePoll);
        else if (operation->HasCompletionCallback())
        {
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An "
                        "asynchronous operation can only be yielded once.");
            ScheduleContinue(this, 0.0f, kRunPerFramePoll);
        }
        else
        {
            // A record keeps one operation: an earlier one it waited for is let go.
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            operation->SetFinishCallback(&CoroutineState::Continue, m_Behaviour, this, &CoroutineState::CleanupReference);
            // The record's own reference keeps the operation alive until its last Release, or a
            // later wait on another operation, lets it go.
            operation->AddRef();
            m_AsyncOperation = operation;
        }
    }
    else if (isA(common.www) && ReadNativePointerField(yielded) != nullptr)
    {
        // The download polls once per frame and continues the coroutine once done.
        AddRef();
        ScheduleWWWCompletion(static_cast<WWW*>(ReadNativePointerField(yielded)), &CoroutineState::Continue,
                              m_Behaviour, this, &CoroutineState::CleanupReference);
    }
    else if (isA(common.iPhoneKeyboard) && ReadNativePointerField(yielded) != nullptr)
    {
        AddRef();
        ScheduleDelayedCall(&CoroutineState::WaitForKeyboard, PPtr<Object>(m_Behaviour), 0.0f, this, -1.0f,
                            &CoroutineState::CleanupReference, kRunPerFramePoll);
    }
    else
    {
        AddRef();
        ScheduleContinue(this, 0.0f, kRunPerFramePoll);
    }
}

MonoObject* NewManagedCoroutineHandle(CoroutineState* state)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    {
        Mutex::AutoLock lock(gCoroutineMutex);
        // Set before the handle exists, so that a last Release in between cannot free the record
        // the handle is about to point to.
        state->m_IsReferencedByHandle = true;
    }
    MonoObject* handle = NewHandleObject(manager->GetCommonClasses().coroutine, state);
    // Takes the flag back. A coroutine that has already ended has a count of zero and is freed
    // here, so state may be gone afterwards.
    if (handle == nullptr)
        CoroutineState::ReleaseFromManagedHandle(state);
    return handle;
}

CoroutineState* CoroutineStateFromManagedHandle(MonoObject* handle)
{
    return static_cast<CoroutineState*>(ReadNativePointerField(handle));
}

MonoObject* NewManagedAsyncOperation(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr)
        return nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (klass == nullptr && manager != nullptr)
        klass = manager->GetCommonClasses().asyncOperation;
    MonoObject* handle = NewHandleObject(klass, operation);
    // The caller's reference passes to the handle; when no handle can be made it is dropped here,
    // so the caller must not release it again.
    if (handle == nullptr)
        operation->Release();
    return handle;
}

AsyncOperation* AsyncOperationFromManagedHandle(MonoObject* handle)
{
    return static_cast<AsyncOperation*>(ReadNativePointerField(handle));
}

// Afterwards the handle reads as null, and yielding it waits like a yielded null. The operation's
// reference is not released here.
void ClearManagedAsyncOperation(MonoObject* handle)
{
    if (handle == nullptr)
        return;
    if (MonoClassField* field = FirstFieldOf(mono_object_get_class(handle), "m_NativePtr"))
    {
        void* none = nullptr;
        mono_field_set_value(handle, field, &none);
    }
}
