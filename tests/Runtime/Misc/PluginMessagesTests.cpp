/*
 * Checks the queue that carries messages from plugins to script objects. QueuePluginMessage stores
 * a message, also from other threads, and DeliverPluginMessages hands the stored messages in order
 * to the installed target on the calling thread. RecordingTarget plays that target: it records the
 * delivery and answers from its path table, and the answer decides whether an error line is
 * printed. The queue outlives a single test, so the fixture drains it before the test body runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Stands in for the scene and the scripts: knows a few object paths, some of
// them with a receiving script, and records every delivery.
class RecordingTarget : public PluginMessageTarget
{
public:
    struct Call
    {
        std::string path;
        std::string method;
        PluginMessageValue argument;
    };

    PluginMessageDelivery Deliver(const std::string& objectPath, const std::string& methodName,
                                  const PluginMessageValue& argument) override
    {
        calls.push_back(Call{objectPath, methodName, argument});
        // The callback receives a reference into calls, so it must not cause a nested Deliver: a
        // growing vector could move the element. Queuing a message from it does no harm, since
        // that leaves calls alone.
        if (onDeliver)
            onDeliver(calls.back());
        std::map<std::string, bool>::const_iterator it = objects.find(objectPath);
        if (it == objects.end())
            return kPluginMessageObjectNotFound;
        return it->second ? kPluginMessageDelivered : kPluginMessageNoReceiver;
    }

    std::map<std::string, bool> objects; // path -> has a receiving script
    std::vector<Call> calls;
    std::function<void(const Call&)> onDeliver;
};

class PluginMessagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetConsoleGate(nullptr);
        SetPluginMessageTarget(&m_Target);
        // A previous test's leftovers must not be delivered here.
        RecordingTarget discard;
        SetPluginMessageTarget(&discard);
        DeliverPluginMessages(GetPluginMessageQueue());
        // discard is destroyed when SetUp returns, so the fixture's own target has to be back in
        // place before that.
        SetPluginMessageTarget(&m_Target);
    }
    void TearDown() override { SetPluginMessageTarget(nullptr); }

    RecordingTarget m_Target;
};

TEST_F(PluginMessagesTest, DeliveredOnceInQueueOrder)
{
    m_Target.objects["Player"] = true;
    m_Target.objects["/Root/Menu"] = true;
    QueuePluginMessage("Player", "OnLogin", "first");
    QueuePluginMessage("/Root/Menu", "Show", "second");
    QueuePluginMessage("Player", "OnLogin", "third");
    EXPECT_TRUE(m_Target.calls.empty()) << "nothing is delivered before the frame's delivery step";
    EXPECT_EQ(3u, GetPluginMessageQueue().GetCount());

    DeliverPluginMessages(GetPluginMessageQueue());
    ASSERT_EQ(3u, m_Target.calls.size());
    EXPECT_EQ("first", m_Target.calls[0].argument.stringValue);
    EXPECT_EQ("/Root/Menu", m_Target.calls[1].path);
    EXPECT_EQ("Show", m_Target.calls[1].method);
    EXPECT_EQ("third", m_Target.calls[2].argument.stringValue);
    // A string message fills just stringValue; the number fields hold -1 and the array stays
    // empty.
    const PluginMessageValue& argument = m_Target.calls[0].argument;
    EXPECT_EQ(kPluginValueString, argument.kind);
    EXPECT_EQ(-1, argument.intValue);
    EXPECT_EQ(-1.0f, argument.floatValue);
    EXPECT_TRUE(argument.arrayValue.empty());

    EXPECT_EQ(0u, GetPluginMessageQueue().GetCount());
    DeliverPluginMessages(GetPluginMessageQueue());
    EXPECT_EQ(3u, m_Target.calls.size());
}

TEST_F(PluginMessagesTest, MissingObjectsAndReceiversPrintTheirLines)
{
    m_Target.objects["Inactive"] = false;
    QueuePluginMessage("Nobody", "Ping", "x");
    QueuePluginMessage("Inactive", "Ping", "y");
    // Null pointers become empty strings, which leaves two spaces in the third printed line.
    QueuePluginMessage(nullptr, nullptr, nullptr);
    testing::internal::CaptureStdout();
    DeliverPluginMessages(GetPluginMessageQueue());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("SendMessage: object Nobody not found!\n"
              "SendMessage: object Inactive does not have receiver for function Ping!\n"
              "SendMessage: object  not found!\n",
              printed);
    // The target is asked about undeliverable messages too, so three calls are recorded although
    // none succeeds.
    ASSERT_EQ(3u, m_Target.calls.size());
    EXPECT_EQ("", m_Target.calls[2].path);
    EXPECT_EQ("", m_Target.calls[2].method);
    EXPECT_EQ(kPluginValueString, m_Target.calls[2].argument.kind);
    EXPECT_EQ("", m_Target.calls[2].argument.stringValue);
}

TEST_F(PluginMessagesTest, MessagesQueuedDuringDeliveryArriveInTheSamePass)
{
    m_Target.objects["A"] = true;
    // A receiving script that calls a plugin which answers at once; the
    // growing list must not disturb the message being delivered.
    int answers = 0;
    // An answer has the method "Answer" and so triggers no further one; the limit of 100 bounds
    // the pass in case a change makes answers breed.
    m_Target.onDeliver = [&](const RecordingTarget::Call& call) {
        if (call.method == "Ask" && answers < 100)
        {
            ++answers;
            QueuePluginMessage("A", "Answer", call.argument.stringValue.c_str());
        }
    };
    QueuePluginMessage("A", "Ask", "q1");
    QueuePluginMessage("A", "Ask", "q2");
    DeliverPluginMessages(GetPluginMessageQueue());
    // Answers go to the end of the queue: q1 and q2 are asked first, then both answers follow in
    // the same order.
    ASSERT_EQ(4u, m_Target.calls.size());
    EXPECT_EQ("Ask", m_Target.calls[1].method);
    EXPECT_EQ("Answer", m_Target.calls[2].method);
    EXPECT_EQ("q1", m_Target.calls[2].argument.stringValue);
    EXPECT_EQ("q2", m_Target.calls[3].argument.stringValue);
    EXPECT_EQ(0u, GetPluginMessageQueue().GetCount());
}

TEST_F(PluginMessagesTest, MessagesFromFourThreadsAtOnceAreAllDeliveredInOrder)
{
    const int kThreads = 4;
    const int kPerThread = 5000;
    // The table is filled before the threads start and is read afterwards by deliveries on the
    // main thread, so it needs no lock.
    for (int t = 0; t < kThreads; ++t)
        m_Target.objects[StringPrintf("Thread%d", t)] = true;

    // ready counts the threads that have arrived and go releases them together, so that their
    // queuing overlaps instead of running one thread after another.
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            const std::string object = StringPrintf("Thread%d", t);
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            // The text from StringPrintf lives until the end of the statement, so the queue has to
            // keep a copy of it.
            for (int i = 0; i < kPerThread; ++i)
                QueuePluginMessage(object.c_str(), "Count", StringPrintf("%d", i).c_str());
        });
    }
    while (ready.load() != kThreads)
        std::this_thread::yield();
    go = true;
    // The main thread delivers frames while the plugins are still queuing.
    for (int frame = 0; frame < 20; ++frame)
    {
        DeliverPluginMessages(GetPluginMessageQueue());
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // After the joins no thread is left to queue more, so this pass collects whatever the twenty
    // frames left.
    DeliverPluginMessages(GetPluginMessageQueue());

    ASSERT_EQ(size_t(kThreads * kPerThread), m_Target.calls.size());
    // next holds the number expected from each thread and starts at 0 for a new path. A lost,
    // repeated or swapped message breaks the match; the order between different threads is left
    // open.
    std::map<std::string, int> next;
    for (const RecordingTarget::Call& call : m_Target.calls)
    {
        const int sequence = atoi(call.argument.stringValue.c_str());
        ASSERT_EQ(next[call.path], sequence) << call.path;
        next[call.path] = sequence + 1;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kPerThread, next[StringPrintf("Thread%d", t)]);
}

TEST_F(PluginMessagesTest, WithoutScriptingAnUnknownPathIsNotFound)
{
    // A null target does not silence delivery: the path is still reported as not found.
    SetPluginMessageTarget(nullptr);
    QueuePluginMessage("/No/Such/Object", "Ping", "x");
    testing::internal::CaptureStdout();
    DeliverPluginMessages(GetPluginMessageQueue());
    EXPECT_EQ("SendMessage: object /No/Such/Object not found!\n", testing::internal::GetCapturedStdout());
}
}
