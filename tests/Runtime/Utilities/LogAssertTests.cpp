/*
 * Checks the exact text that reporting functions write to standard output or standard error, and
 * what they hand to a managed callback or a rewriting hook. Most tests install a callback, hook or
 * gate, start gtest's capture, report, and then compare the whole captured text, so the order of
 * the lines is checked as well as their content. The callback, hook, gate and console binding
 * outlast a single call, so the fixture resets them around each of its tests. Tests that report
 * from another thread join it before they read the capture or the recorded messages.
 */
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
struct ReceivedMessage
{
    std::string message;
    std::string stackTrace;
    int logType;
};

// Written without a lock: a test that reports from a worker joins that thread before it looks in
// here.
std::vector<ReceivedMessage> s_Received;
// The answer TestGate gives. It is a plain bool, so set it before starting a thread that may
// print.
bool s_GateOpen = false;

void RecordMessage(const std::string& message, const std::string& stackTrace, int logType)
{
    s_Received.push_back({message, stackTrace, logType});
}

bool TestGate()
{
    return s_GateOpen;
}

class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLogging(); }
    void TearDown() override { ResetLogging(); }

    // Runs before and after each test, so neither state left by another suite nor an early exit
    // from a failed ASSERT carries over. The binding needs its own reset because it stays in force
    // after the gate that allowed it has closed.
    static void ResetLogging()
    {
        SetManagedLogCallback(nullptr, false);
        SetLogMessageHook(nullptr);
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
        s_Received.clear();
        s_GateOpen = false;
    }
};

TEST_F(LogAssertTest, ReportMessagePrintsMessageWithLineBreakThenLocation)
{
    testing::internal::CaptureStdout();
    // Error number 0 leaves the "Error: n" part out of the location; 5 puts "Error: 5 " in front
    // of the file name.
    ReportMessage("abc", 0, "F", 12, kLogModeError);
    ReportMessage("abc", 5, "F", 12, kLogModeError);
    EXPECT_EQ("abc\n \n(Filename: F Line: 12)\n\n"
              "abc\n \n(Error: 5 Filename: F Line: 12)\n\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(LogAssertTest, WriteReportedMessageChoosesOneOrTwoLineForm)
{
    struct Case
    {
        const char* message;
        const char* consoleStackTrace;
        int errorNumber;
        const char* expected;
    };
    // The location stays on the message's own line only if the message has no line break and no
    // console trace is given. "a\nb" has a break, and "at X()" is a trace, so both move the
    // location to its own line and add a blank line after it.
    const Case cases[] = {
        {"abc", nullptr, 0, "abc (Filename: F Line: 12)\n"},
        {"abc", nullptr, 5, "abc (Error: 5 Filename: F Line: 12)\n"},
        {"a\nb", nullptr, 0, "a\nb \n(Filename: F Line: 12)\n\n"},
        {"abc", "at X()", 0, "abc\nat X() \n(Filename: F Line: 12)\n\n"},
        {"abc", "at X()", 7, "abc\nat X() \n(Error: 7 Filename: F Line: 12)\n\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        // "managed trace" is passed in each case but stands in none of the expected texts: the
        // console prints only the console trace.
        WriteReportedMessage(c.message, "managed trace", c.consoleStackTrace, c.errorNumber, "F", 12,
                             kLogModeScriptException, 0, 0);
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStdout()) << c.message;
    }
}

TEST_F(LogAssertTest, NullMessageAndFilePrintAsEmpty)
{
    testing::internal::CaptureStdout();
    ReportMessage(nullptr, 0, nullptr, 3, kLogModeError);
    // Two spaces follow "Filename:" because the empty name stands between them.
    EXPECT_EQ("\n \n(Filename:  Line: 3)\n\n", testing::internal::GetCapturedStdout());
}

TEST(LogTypeFromModeTest, MapsModeFlagsByPrecedence)
{
    struct Case
    {
        int mode;
        LogType expected;
    };
    // Cases with several flags fix the precedence. 0x20001 contains 0x1 yet is an exception, 0x3
    // is 0x1 with 0x2 and is an error, and 0x202 is 0x2 with 0x200 and is an assert. A mode of 0
    // falls through to a plain log.
    const Case cases[] = {
        {0x1, kLogTypeError},       {0x8011, kLogTypeError},   {0x4100, kLogTypeError},
        {0x804, kLogTypeError},     {0x44, kLogTypeError},     {0x3, kLogTypeError},
        {0x2, kLogTypeAssert},      {0x202, kLogTypeAssert},   {0x200, kLogTypeWarning},
        {0x4200, kLogTypeWarning},  {0x80, kLogTypeWarning},   {0x1000, kLogTypeWarning},
        {0x4, kLogTypeLog},         {0x4400, kLogTypeLog},     {0, kLogTypeLog},
        {0x20104, kLogTypeException}, {0x20001, kLogTypeException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LogTypeFromMode(c.mode)) << std::hex << "mode 0x" << c.mode;
}

TEST_F(LogAssertTest, ManagedCallbackGetsMessageEmptyTraceAndLogType)
{
    SetManagedLogCallback(RecordMessage, false);
    testing::internal::CaptureStdout();
    ReportMessage("careful", 0, "F", 1, kLogModeScriptWarning, 42, 9);
    // Ends the capture and drops the text; this test looks only at the callback.
    testing::internal::GetCapturedStdout();

    // An ASSERT, because the lines below index the first element and must not run on an empty
    // vector.
    ASSERT_EQ(1u, s_Received.size());
    EXPECT_EQ("careful", s_Received[0].message);
    EXPECT_EQ("", s_Received[0].stackTrace);
    EXPECT_EQ(kLogTypeWarning, s_Received[0].logType);
}

TEST_F(LogAssertTest, ManagedCallbackSeesOtherThreadsOnlyWhenAnyThreadIsSet)
{
    // Bound on the main thread, as the player's console is by the time its
    // workers log.
    ConsolePrintf("%s", "");
    for (bool anyThread : {false, true})
    {
        // Both rounds share the vector, so the first round's messages must not count in the
        // second.
        s_Received.clear();
        SetManagedLogCallback(RecordMessage, anyThread);
        testing::internal::CaptureStdout();
        std::thread worker([] { ReportMessage("from worker", 0, "F", 2, kLogModeLog); });
        // The join comes before the capture and the vector are read, so the worker has finished
        // with both.
        worker.join();
        // Printed either way; only the callback depends on the flag.
        EXPECT_EQ("from worker\n \n(Filename: F Line: 2)\n\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(anyThread ? 1u : 0u, s_Received.size()) << "anyThread " << anyThread;
    }
}

// Reports from within a report. "inner" is on the same thread and must be dropped whole, or this
// function would call itself without end. The join also requires that the outer report holds no
// lock the other thread's report needs while the callback runs, since that would deadlock.
void ReportAgainFromCallback(const std::string& message, const std::string& stackTrace, int logType)
{
    RecordMessage(message, stackTrace, logType);
    ReportMessage("inner", 0, "F", 4, kLogModeError);
    // The guard belongs to this thread; another thread reports normally.
    std::thread other([] { ReportMessage("other", 0, "F", 5, kLogModeError); });
    other.join();
}

TEST_F(LogAssertTest, ReportFromInsideCallbackIsDroppedOnlyOnThatThread)
{
    ConsolePrintf("%s", "");
    SetManagedLogCallback(ReportAgainFromCallback, false);
    testing::internal::CaptureStdout();
    ReportMessage("outer", 0, "F", 3, kLogModeError);
    // "other" comes first because the callback runs before the outer message is written. "inner"
    // appears nowhere.
    EXPECT_EQ("other\n \n(Filename: F Line: 5)\n\n"
              "outer\n \n(Filename: F Line: 3)\n\n",
              testing::internal::GetCapturedStdout());
    // One entry only: "inner" was dropped, and "other" came from a second thread while the
    // callback was set for the main thread alone.
    ASSERT_EQ(1u, s_Received.size());
    EXPECT_EQ("outer", s_Received[0].message);

    // The guard is cleared once the message is written.
    SetManagedLogCallback(nullptr, false);
    testing::internal::CaptureStdout();
    ReportMessage("next", 0, "F", 6, kLogModeError);
    EXPECT_EQ("next\n \n(Filename: F Line: 6)\n\n", testing::internal::GetCapturedStdout());
}

// Every argument is a reference, and what the hook leaves in them is what gets written. Prefixing
// the message shows that the original text comes in, and the check on 17 shows that the caller's
// instance ID does too.
void RewriteMessage(std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                    int& errorNumber, std::string& file, int& line, int& mode, int& instanceID)
{
    EXPECT_EQ(17, instanceID);
    message = "rewritten " + message;
    consoleStackTrace = "at Y()";
    file = "G";
    line = 7;
    errorNumber = 3;
}

TEST_F(LogAssertTest, HookRewritesMessageAndLocationBeforeWriting)
{
    SetLogMessageHook(RewriteMessage);
    testing::internal::CaptureStdout();
    ReportMessage("abc", 0, "F", 12, kLogModeError, 17);
    // The error number was reported as 0, which prints no "Error" part; the hook's 3 makes it
    // appear.
    EXPECT_EQ("rewritten abc\nat Y() \n(Error: 3 Filename: G Line: 7)\n\n", testing::internal::GetCapturedStdout());
}

TEST_F(LogAssertTest, WithoutGateConsoleBindsOnFirstUse)
{
    // Asking does not bind the console; the first print does.
    EXPECT_FALSE(IsConsoleBound());
    testing::internal::CaptureStdout();
    ConsolePrintf("value %d\n", 3);
    EXPECT_EQ("value 3\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(IsConsoleBound());
}

TEST_F(LogAssertTest, ClosedGateSendsOnlyErrorsAssertsAndExceptionsToStandardError)
{
    SetConsoleGate(TestGate);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ConsolePrintf("plain\n");
    ReportMessage("failed", 0, "F", 1, kLogModeError);
    ReportMessage("asserted", 0, "F", 2, kLogModeAssert);
    // With no line break and no console trace, this one takes the one-line form in the expected
    // text below.
    WriteReportedMessage("thrown", "", nullptr, 0, "F", 3, kLogModeScriptException, 0, 0);
    ReportMessage("logged", 0, "F", 4, kLogModeLog);
    ReportMessage("warned", 0, "F", 5, kLogModeScriptWarning);
    std::string errors = testing::internal::GetCapturedStderr();
    // The plain print, the log and the warning show up on neither stream while the gate is closed.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("failed\n \n(Filename: F Line: 1)\n\n"
              "asserted\n \n(Filename: F Line: 2)\n\n"
              "thrown (Filename: F Line: 3)\n",
              errors);
    // Writing an error to standard error does not count as binding.
    EXPECT_FALSE(IsConsoleBound());
}

TEST_F(LogAssertTest, OpenedGateBindsConsoleForGood)
{
    SetConsoleGate(TestGate);
    s_GateOpen = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ConsolePrintf("first\n");
    // The first print has already bound the console, so closing the gate now changes nothing:
    // "second" and even the error go to standard output.
    s_GateOpen = false;
    ConsolePrintf("second\n");
    ReportMessage("failed", 0, "F", 1, kLogModeError);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("first\nsecond\nfailed\n \n(Filename: F Line: 1)\n\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(IsConsoleBound());
}

// Only the main thread binds the console (the gate reads what the main
// thread writes); until then another thread finds it closed: its errors go
// to standard error, the rest waits and is written, in order, ahead of the
// main thread's first line. Once bound every thread prints to it.
TEST_F(LogAssertTest, WhileAGateIsSetOnlyTheMainThreadBindsTheConsole)
{
    ResetConsoleBindingForTests();
    SetConsoleGate(TestGate);
    s_GateOpen = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Each thread is joined before the next starts, which fixes the order in which the held text
    // is expected.
    std::thread([] {
        ConsolePrintf("kept\n");
        ReportMessage("logged", 0, "F", 1, kLogModeLog);
        ReportMessage("failed", 0, "F", 2, kLogModeError);
    }).join();
    std::thread([] { ConsolePrintf("kept too\n"); }).join();
    // The gate is open, yet prints from two other threads have not bound the console.
    EXPECT_FALSE(IsConsoleBound());
    // The main thread's first print asks the gate, binds, and writes the held text before its own
    // line.
    ConsolePrintf("main\n");
    EXPECT_TRUE(IsConsoleBound());
    std::thread([] { ConsolePrintf("worker\n"); }).join();
    EXPECT_EQ("failed\n \n(Filename: F Line: 2)\n\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("kept\nlogged\n \n(Filename: F Line: 1)\n\nkept too\nmain\nworker\n", testing::internal::GetCapturedStdout());

    // Without a gate any thread binds it: nothing it reads can race.
    ResetConsoleBindingForTests();
    SetConsoleGate(nullptr);
    testing::internal::CaptureStdout();
    std::thread([] { ConsolePrintf("worker first\n"); }).join();
    EXPECT_TRUE(IsConsoleBound());
    EXPECT_EQ("worker first\n", testing::internal::GetCapturedStdout());
}

// A process that ends before the console ever binds (a start-up refused
// before the player settings are read) still shows what other threads
// printed meanwhile: on standard error, once, in order.
TEST_F(LogAssertTest, LinesHeldForAConsoleThatNeverBindsReachStandardErrorAtTheEnd)
{
    ResetConsoleBindingForTests();
    SetConsoleGate(TestGate);
    s_GateOpen = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::thread([] {
        ConsolePrintf("first held\n");
        ReportMessage("held report", 0, "F", 1, kLogModeLog);
    }).join();
    std::thread([] { ConsolePrintf("second held\n"); }).join();
    WriteHeldConsoleText();
    // The first call has emptied the held text, so this one adds nothing; otherwise the lines
    // below would appear twice.
    WriteHeldConsoleText();
    EXPECT_EQ("first held\nheld report\n \n(Filename: F Line: 1)\n\nsecond held\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Writing out the held text leaves the console unbound.
    EXPECT_FALSE(IsConsoleBound());
}

TEST_F(LogAssertTest, ManagedCallbackRunsWhileConsoleIsClosed)
{
    SetConsoleGate(TestGate);
    SetManagedLogCallback(RecordMessage, false);
    testing::internal::CaptureStdout();
    // The callback does not depend on the console: an ordinary log that prints nothing here still
    // reaches it.
    ReportMessage("quiet", 0, "F", 1, kLogModeLog);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, s_Received.size());
    EXPECT_EQ(kLogTypeLog, s_Received[0].logType);
}
} // namespace
