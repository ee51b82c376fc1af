#pragma once
// How an internal-call body raises a managed exception.
//
// A body never unwinds into managed code itself. It records the exception it
// wants raised with one of the Record... functions below and returns at once
// (any value: managed code never sees it). The registration entry written by
// tools/generate-internal-calls.py called the body; once the body has
// returned, and with it every C++ object of the body's frames, the entry
// raises what was recorded as its last act. So a body may hold strings,
// locks and other objects with destructors when it decides to raise:
//
//     extern "C" void Thing_CUSTOM_DoIt(MonoObject* self, MonoString* name)
//     {
//         Thing* thing = NativeObjectOrRecord<Thing>(self);
//         if (thing == nullptr)
//             return;  // NullReferenceException recorded
//         std::string text = ManagedStringToStdString(name);
//         if (text.empty())
//             return RecordNivexException("Thing needs a name");
//         thing->DoIt(text);
//     }
//
// Only the first exception recorded before the entry raises counts. Recording
// allocates nothing in the managed heap: the exception object is made by the
// entry right before it is raised.

#include <type_traits>

#include "Runtime/Mono/MonoTypes.h"

// Messages are cut to this many characters.
enum { kRaisedMessageMaxLength = 5119 };

void RecordNullReferenceException();
void RecordNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RecordNivexException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.ArgumentException: a bad argument a call has no other exception for.
void RecordArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True while this thread holds a recorded exception not raised yet.
bool HasRecordedException();
// Forgets a recorded exception without raising it (native callers of a body
// outside managed code).
void DiscardRecordedException();
// Raises the recorded exception into the managed caller, if there is one.
// Only the registration entries call this, after their body has returned.
void RaiseRecordedException();

// The registration entry of one body: calls it, then raises what it recorded.
// The entry's own frame holds nothing but the body's plain return value.
template <auto Body>
struct InternalCallEntry;

template <typename Result, typename... Arguments, Result (*Body)(Arguments...)>
struct InternalCallEntry<Body>
{
    static_assert(std::is_trivially_destructible<Result>::value || std::is_void<Result>::value,
                  "an internal call returns plain values");
    static Result Call(Arguments... arguments)
    {
        if constexpr (std::is_void<Result>::value)
        {
            Body(arguments...);
            RaiseRecordedException();
        }
        else
        {
            Result result = Body(arguments...);
            RaiseRecordedException();
            return result;
        }
    }
    static const void* Address() { return reinterpret_cast<const void*>(&Call); }
};
