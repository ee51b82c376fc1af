/*
 * Carries a managed exception from the internal-call body that wants it to the entry that raises
 * it, through one slot per thread. The Record functions claim the slot and format their message
 * into it; RaiseRecordedException empties it and turns the recorded kind into a managed exception
 * class. The slot's kind alone tells whether something is pending, so discarding resets only that.
 */
#include "Runtime/Mono/RecordedException.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
enum class RecordedKind
{
    // Must stay the first value: tRecorded has no initializer, so each thread's slot starts
    // zeroed, which has to read as empty.
    kNone,
    kNullReference,
    kIndexOutOfRange,
    kSecurity,
    kArgument,
    kNivex,
};

// One per thread: internal calls run on whichever thread called them. Plain
// data only, so nothing here needs the collector to see it.
struct RecordedExceptionSlot
{
    RecordedKind kind;
    char message[kRaisedMessageMaxLength + 1];
};
thread_local RecordedExceptionSlot tRecorded;

// Claims the slot for the first exception. False means one is already pending, and its kind and
// message must stay as they are.
bool BeginRecord(RecordedKind kind)
{
    if (tRecorded.kind != RecordedKind::kNone)
        return false;
    tRecorded.kind = kind;
    tRecorded.message[0] = '\0';
    return true;
}

void RecordFormatted(RecordedKind kind, const char* format, va_list args)
{
    // Longer text is cut to 5119 characters, since the buffer's last byte is kept for the
    // terminator.
    if (BeginRecord(kind))
        std::vsnprintf(tRecorded.message, sizeof(tRecorded.message), format, args);
}

[[noreturn]] void RaiseByName(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, message);
    mono_raise_exception(exception);
    __builtin_unreachable();
}
}

void RecordNullReferenceException()
{
    BeginRecord(RecordedKind::kNullReference);
}

void RecordNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFormatted(RecordedKind::kNullReference, format, args);
    va_end(args);
}

void RecordIndexOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFormatted(RecordedKind::kIndexOutOfRange, format, args);
    va_end(args);
}

void RecordSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFormatted(RecordedKind::kSecurity, format, args);
    va_end(args);
}

void RecordNivexException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFormatted(RecordedKind::kNivex, format, args);
    va_end(args);
}

void RecordArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordFormatted(RecordedKind::kArgument, format, args);
    va_end(args);
}

bool HasRecordedException()
{
    return tRecorded.kind != RecordedKind::kNone;
}

void DiscardRecordedException()
{
    tRecorded.kind = RecordedKind::kNone;
}

void RaiseRecordedException()
{
    RecordedKind kind = tRecorded.kind;
    if (kind == RecordedKind::kNone)
        return;
    // Emptied before raising, because RaiseByName does not return. A kind left behind would be
    // raised again by the next internal call on this thread. The message text is untouched by this
    // and stays readable.
    tRecorded.kind = RecordedKind::kNone;
    const char* message = tRecorded.message;
    switch (kind)
    {
    case RecordedKind::kNullReference:
        // No break is needed after these calls, as RaiseByName never returns.
        RaiseByName(mono_get_corlib(), "System", "NullReferenceException", message);
    case RecordedKind::kIndexOutOfRange:
        RaiseByName(mono_get_corlib(), "System", "IndexOutOfRangeException", message);
    case RecordedKind::kSecurity:
        RaiseByName(mono_get_corlib(), "System.Security", "SecurityException", message);
    case RecordedKind::kArgument:
        RaiseByName(mono_get_corlib(), "System", "ArgumentException", message);
    case RecordedKind::kNivex:
    case RecordedKind::kNone:
        break;
    }
    // Only kNivex gets here. Its class lives in the engine assembly, so without that image a plain
    // System.Exception carries the message instead.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoImage* engineImage = manager != nullptr ? manager->GetEngineImage() : nullptr;
    if (engineImage == nullptr)
        RaiseByName(mono_get_corlib(), "System", "Exception", message);
    RaiseByName(engineImage, "NivexEngine", "NivexException", message);
}
