#pragma once
// Engine-wide reporting: errors, warnings and log lines are reported here and
// the caller carries on with a defined result. Nothing in the engine throws.

#include <string>

// Mode flags given by the reporting code. LogTypeFromMode turns them into the
// log type handed to the managed log callback.
enum LogMessageMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeScriptWarning = 0x200,
    kLogModeScriptManagerLog = 0x804,
    kLogModeScriptManagerInfo = 0x44,
    kLogModeClassIDConflict = 0x8011,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptWarningCall = 0x4200,
    kLogModeScriptErrorCall = 0x4100,
    kLogModeScriptException = 0x20104,
};

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

LogType LogTypeFromMode(int mode);

// Reports one message with its source location. instanceID names the object
// concerned (0 for none) and identifier is an optional tag; neither is printed.
int ReportMessage(const char* message, int errorNumber, const char* file, int line, int mode,
                  int instanceID = 0, int identifier = 0);
int ReportMessageString(const std::string& message, int errorNumber, const char* file, int line, int mode,
                        int instanceID = 0, int identifier = 0);

// The body of ReportMessage, also called directly for managed exceptions with
// their stack traces; consoleStackTrace may be null.
void WriteReportedMessage(const char* message, const char* stackTrace, const char* consoleStackTrace,
                          int errorNumber, const char* file, int line, int mode, int instanceID,
                          int identifier);

// printf-style output on standard output, without location or log type.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The managed side's log forwarder: (message, stack trace, log type).
typedef void (*ManagedLogCallback)(const std::string& message, const std::string& stackTrace, int logType);
void SetManagedLogCallback(ManagedLogCallback callback, bool anyThread);

// Pre-processing hook: may rewrite a message and its location before it is written.
// A hook that empties the message and clears the mode takes the report over:
// it is written nowhere else.
typedef void (*LogMessageHook)(std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                               int& errorNumber, std::string& file, int& line, int& mode, int& instanceID);
void SetLogMessageHook(LogMessageHook hook);
LogMessageHook GetLogMessageHook();
// The same under the name the scripting bridge uses; passing null removes the hook.
void SetLogMessageCallback(LogMessageHook hook);

// Console output stays unbound until the gate answers true once (the player
// settings, manager slot 0, exist); from then on it stays bound. Without a gate
// the console is bound on first use. Until binding, messages of the error,
// assert and exception types are written to standard error instead of being
// dropped, so that a failing start-up never exits silently; what other
// threads print otherwise is kept and written, in order, when the main
// thread binds the console.
typedef bool (*ConsoleGate)();
void SetConsoleGate(ConsoleGate gate);
bool IsConsoleBound();
// At the process's end: what other threads printed while the console stayed
// closed goes to standard error, since no binding will write it now.
void WriteHeldConsoleText();
// Returns the console to its unbound state; for tests.
void ResetConsoleBindingForTests();
// Runs body with the lock of the console text held for later taken; for
// tests of an end that must not wait for it.
void RunWithHeldConsoleTextLockedForTests(void (*body)());

#define NIVEX_REPORT(message, mode) ReportMessageString((message), 0, __FILE__, __LINE__, (mode))
#define NIVEX_REPORT_OBJ(message, mode, instanceID)                                                          \
    ReportMessageString((message), 0, __FILE__, __LINE__, (mode), (instanceID))

#define ErrorString(message) NIVEX_REPORT((message), kLogModeError)
#define ErrorStringObject(message, instanceID) NIVEX_REPORT_OBJ((message), kLogModeError, (instanceID))
#define LogString(message) NIVEX_REPORT((message), kLogModeLog)
#define LogStringObject(message, instanceID) NIVEX_REPORT_OBJ((message), kLogModeLog, (instanceID))
#define WarningString(message) NIVEX_REPORT((message), kLogModeScriptWarning)
#define AssertString(message) NIVEX_REPORT((message), kLogModeAssert)
