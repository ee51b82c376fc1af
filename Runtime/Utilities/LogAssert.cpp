#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogObserver.h"

#include "Runtime/Threads/MainThread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
std::atomic<ManagedLogCallback> s_ManagedLogCallback(nullptr);
std::atomic<bool> s_ManagedLogAnyThread(false);
std::atomic<LogMessageHook> s_LogMessageHook(nullptr);
std::atomic<LogObserver> s_LogObserver(nullptr);
std::atomic<ConsoleGate> s_ConsoleGate(nullptr);
std::atomic<bool> s_ConsoleBound(false);

// Set while the per-thread guard's key is being created: a failing creation
// reports through WriteReportedMessage, which must not wait on the guard's
// own initialisation.
std::atomic<bool> s_CreatingReportGuard(false);

ThreadSpecificValue* CreateReportGuard()
{
    s_CreatingReportGuard.store(true);
    // Never deleted: objects destroyed after main returns may still report.
    ThreadSpecificValue* guard = new ThreadSpecificValue();
    s_CreatingReportGuard.store(false);
    return guard;
}

ThreadSpecificValue* GetReportGuard()
{
    if (s_CreatingReportGuard.load())
        return nullptr;
    static ThreadSpecificValue* s_Guard = CreateReportGuard();
    return s_Guard;
}

// Creates the guard key before main, while only the main thread runs.
const bool s_ReportGuardCreatedBeforeMain = (GetReportGuard(), true);

// Console text other threads wrote while a gate kept the console closed,
// in their order: written once the main thread binds it. The binding writes
// them and sets the bound flag under the lock, so no line of another
// thread can pass them.
std::mutex s_PendingMutex;
std::string s_PendingText;

void WriteText(FILE* stream, const std::string& text)
{
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

bool BindConsoleIfAllowed()
{
    if (s_ConsoleBound.load())
        return true;
    // The gate reads the manager table, which only the main thread writes and
    // without a lock: another thread (the off-screen start's) would race the
    // filling of the table. While a gate is set, other threads find the
    // console closed until the main thread binds it; without a gate there is
    // nothing to race.
    ConsoleGate gate = s_ConsoleGate.load();
    if (gate != nullptr && (!IsMainThread() || !gate()))
        return false;
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (!s_PendingText.empty())
        WriteText(stdout, s_PendingText);
    s_PendingText.clear();
    s_ConsoleBound.store(true);
    return true;
}

std::string FormatText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize(size_t(length));
    return text;
}

// One console text. Before the console is bound, errors still reach
// standard error so that a failing start-up is visible; another thread's
// other texts wait for the main thread to bind it (a gate is set, or the
// console would have bound), the main thread's own are not written.
void PrintConsoleText(bool fallBackToStandardError, const std::string& text)
{
    if (BindConsoleIfAllowed())
    {
        WriteText(stdout, text);
        return;
    }
    if (fallBackToStandardError)
    {
        WriteText(stderr, text);
        return;
    }
    if (IsMainThread())
        return;
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (s_ConsoleBound.load())
        WriteText(stdout, text);
    else
        s_PendingText += text;
}

void PrintReportedMessage(bool fallBackToStandardError, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void PrintReportedMessage(bool fallBackToStandardError, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatText(format, args);
    va_end(args);
    PrintConsoleText(fallBackToStandardError, text);
}

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x2951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ReportMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID,
                  int identifier)
{
    LogMessageHook hook = s_LogMessageHook.load();
    if (hook == nullptr)
    {
        WriteReportedMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier);
        return 0;
    }

    std::string hookedMessage(OrEmpty(message));
    std::string stackTrace;
    std::string consoleStackTrace;
    std::string hookedFile(OrEmpty(file));
    hook(hookedMessage, stackTrace, consoleStackTrace, errorNumber, hookedFile, line, mode, instanceID);
    if (hookedMessage.empty() && mode == 0)
        return 0;
    WriteReportedMessage(hookedMessage.c_str(), stackTrace.c_str(), consoleStackTrace.c_str(), errorNumber,
                         hookedFile.c_str(), line, mode, instanceID, identifier);
    return 0;
}

int ReportMessageString(const std::string& message, int errorNumber, const char* file, int line, int mode,
                        int instanceID, int identifier)
{
    return ReportMessage(message.c_str(), errorNumber, file, line, mode, instanceID, identifier);
}

void WriteReportedMessage(const char* message, const char* stackTrace, const char* consoleStackTrace,
                          int errorNumber, const char* file, int line, int mode, int instanceID,
                          int identifier)
{
    ThreadSpecificValue* guard = GetReportGuard();
    if (guard != nullptr && guard->Get() != nullptr)
        return;

    LogType logType = LogTypeFromMode(mode);
    if (guard != nullptr)
        guard->Set(reinterpret_cast<void*>(1));

    message = OrEmpty(message);
    file = OrEmpty(file);

    ManagedLogCallback callback = s_ManagedLogCallback.load();
    if (callback != nullptr && (s_ManagedLogAnyThread.load() || IsMainThread()))
        callback(message, OrEmpty(stackTrace), logType);
    if (LogObserver observer = s_LogObserver.load())
        observer(message, logType);

    std::string text(message);
    if (consoleStackTrace != nullptr)
    {
        text += '\n';
        text += consoleStackTrace;
    }
    bool multiLine = text.find('\n') != std::string::npos;
    bool fallBackToStandardError =
        logType == kLogTypeError || logType == kLogTypeAssert || logType == kLogTypeException;

    if (errorNumber == 0)
    {
        PrintReportedMessage(fallBackToStandardError,
                             multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n",
                             text.c_str(), file, static_cast<long>(line));
    }
    else
    {
        PrintReportedMessage(fallBackToStandardError,
                             multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n"
                                       : "%s (Error: %li Filename: %s Line: %li)\n",
                             text.c_str(), static_cast<long>(errorNumber), file, static_cast<long>(line));
    }

    if (guard != nullptr)
        guard->Set(nullptr);
}

void ConsolePrintf(const char* format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatText(format, args);
    va_end(args);
    PrintConsoleText(false, text);
}

void SetManagedLogCallback(ManagedLogCallback callback, bool anyThread)
{
    s_ManagedLogAnyThread.store(anyThread);
    s_ManagedLogCallback.store(callback);
}

void SetLogObserver(LogObserver observer)
{
    s_LogObserver.store(observer);
}

void SetLogMessageHook(LogMessageHook hook)
{
    s_LogMessageHook.store(hook);
}

LogMessageHook GetLogMessageHook()
{
    return s_LogMessageHook.load();
}

void SetLogMessageCallback(LogMessageHook hook)
{
    SetLogMessageHook(hook);
}

void SetConsoleGate(ConsoleGate gate)
{
    s_ConsoleGate.store(gate);
}

bool IsConsoleBound()
{
    return s_ConsoleBound.load();
}

void WriteHeldConsoleText()
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    if (!s_PendingText.empty())
        WriteText(stderr, s_PendingText);
    s_PendingText.clear();
}

void ResetConsoleBindingForTests()
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    s_PendingText.clear();
    s_ConsoleBound.store(false);
}

void RunWithHeldConsoleTextLockedForTests(void (*body)())
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    body();
}
