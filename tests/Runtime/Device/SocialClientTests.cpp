/*
 * Exercises the social client through its login and posting sequence. Reset picks a policy and
 * starts the run afresh, Initialize names the app, LogIn answers by the policy, and PostLink keeps
 * the post, logs it and appends it to the record if one is set. Results are read back from return
 * values, the kept posts, the captured log and the record itself. Order counts: Initialize has to
 * come before LogIn, and a post needs a login. Policy names and the symbols exported by the two
 * host programs are checked without a client.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Device/SocialClient.h"
#include "Support/LogCapture.h"
#include "Support/ShellCommand.h"
#include "Support/TestWorkingDirectory.h"

namespace
{
class SocialClientTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Client.Reset(SocialPolicy::Accept); }

    // A file that cannot be opened reads as an empty string, so a missing record fails the
    // comparison rather than stopping the test.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SocialClient m_Client;
};

TEST_F(SocialClientTest, EachPolicyAnswersALogInAsItSays)
{
    struct Row
    {
        SocialPolicy policy;
        bool loggedInAfterLogIn;
        bool posted;
    };
    const Row rows[] = {
        {SocialPolicy::Accept, true, true},
        {SocialPolicy::Deny, false, false},
        {SocialPolicy::Offline, false, false},
    };
    for (const Row& row : rows)
    {
        m_Client.Reset(row.policy);
        EXPECT_FALSE(m_Client.IsLoggedIn()) << "a run starts logged out";
        m_Client.Initialize("app");
        EXPECT_EQ(row.loggedInAfterLogIn, m_Client.LogIn());
        EXPECT_EQ(row.loggedInAfterLogIn, m_Client.IsLoggedIn());
        EXPECT_EQ(row.posted, m_Client.PostLink("m", "l", "c"));
        // The client is shared by the rows: Accept leaves one post behind, so the 0 expected for
        // Deny also shows that Reset drops the kept posts.
        EXPECT_EQ(row.posted ? 1u : 0u, m_Client.GetPosts().size());
        m_Client.LogOut();
        EXPECT_FALSE(m_Client.IsLoggedIn());
        EXPECT_FALSE(m_Client.PostLink("after", "l", "c")) << "a post while logged out is no post";
        // Logging out keeps what was posted before it: Accept still counts 1, with the "after"
        // post not added.
        EXPECT_EQ(row.posted ? 1u : 0u, m_Client.GetPosts().size());
    }
}

TEST_F(SocialClientTest, OfflineIsReportedOnceAndAnEarlyLogInIsAnError)
{
    LogCapture log;
    m_Client.Reset(SocialPolicy::Offline);
    m_Client.Initialize("app");
    m_Client.LogIn();
    m_Client.PostLink("m", "l", "c");
    // The login and the post are both refused, yet they share a single line for the run.
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ(int(kLogTypeLog), log.Entries()[0].logType);

    log.Clear();
    m_Client.Reset(SocialPolicy::Accept);
    // Accept would let this login through; it fails because Reset also forgot the identifier given
    // above and Initialize was not called again.
    EXPECT_FALSE(m_Client.LogIn());
    EXPECT_FALSE(m_Client.IsLoggedIn());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(int(kLogTypeError), log.Entries()[0].logType);
}

TEST_F(SocialClientTest, InitialiseKeepsTheFirstIdentifier)
{
    m_Client.Initialize("first");
    m_Client.Initialize("second");
    m_Client.LogIn();
    ASSERT_TRUE(m_Client.PostLink("m", "l", "c"));
    EXPECT_EQ("first", m_Client.GetPosts()[0].appId);
}

TEST_F(SocialClientTest, APostIsLoggedKeptAndAppendedEscaped)
{
    const std::string record = MakeScratchFolder("social") + "/posts.tsv";
    std::string error;
    ASSERT_TRUE(m_Client.SetRecordFile(record, error)) << error;
    m_Client.Initialize("nivex-local-app");
    m_Client.LogIn();
    LogCapture log;
    ASSERT_TRUE(m_Client.PostLink("a\tb\\c", "https://x.invalid/", "line\r\nnext"));
    ASSERT_TRUE(m_Client.PostLink("second", "l", "c"));
    // The log and the kept post hold the raw text; escaping is for the record alone.
    EXPECT_TRUE(log.Contains("Social post: a\tb\\c | https://x.invalid/ | line\r\nnext"));
    EXPECT_EQ("a\tb\\c", m_Client.GetPosts()[0].message);
    // A tab becomes \t, a backslash is doubled, and CR LF becomes \r\n in visible characters. A
    // post therefore stays one line of five tab-separated fields, whatever its text holds, and the
    // second post goes after the first.
    EXPECT_EQ("post\tnivex-local-app\ta\\tb\\\\c\thttps://x.invalid/\tline\\r\\nnext\n"
              "post\tnivex-local-app\tsecond\tl\tc\n",
              ReadFile(record));
}

TEST_F(SocialClientTest, AnUnwritableRecordIsReportedOnceAndThePostsStayInMemory)
{
    // The folder "no-folder" is not created, so opening the file fails. SetRecordFile still
    // accepts the path, and the failure shows up at the first post.
    const std::string record = MakeScratchFolder("social") + "/no-folder/posts.tsv";
    std::string error;
    ASSERT_TRUE(m_Client.SetRecordFile(record, error)) << error;
    m_Client.Initialize("app");
    m_Client.LogIn();
    LogCapture log;
    EXPECT_TRUE(m_Client.PostLink("one", "l", "c"));
    EXPECT_TRUE(m_Client.PostLink("two", "l", "c"));
    EXPECT_EQ(2u, m_Client.GetPosts().size());
    EXPECT_EQ(1u, log.Count("The social record '" + record + "' cannot be written: No such file or directory"));
}

// A named pipe as the record: its reader must be there at start; one that
// stops reading (the pipe full) or closes it ends the record with one line,
// the posts stay in the game, and no later post waits on it again.
TEST_F(SocialClientTest, APipesReaderIsNeededAtStartAndOneThatStopsOrLeavesEndsTheRecord)
{
    // The player's script runtime ignores SIGPIPE; so does this test, whose
    // closed reader's pipe answers EPIPE.
    signal(SIGPIPE, SIG_IGN);
    const std::string pipe = MakeScratchFolder("social-pipe") + "/posts.fifo";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    std::string error;
    // Unlike the missing folder above, a pipe without a reader is refused at once. A blocking open
    // for writing would wait here until a reader came.
    EXPECT_FALSE(m_Client.SetRecordFile(pipe, error));
    EXPECT_EQ("The social record '" + pipe +
                  "' cannot be written: no program reads this pipe (start the one that reads it first)",
              error);

    struct Row
    {
        const char* name;
        bool closeReader;
        const char* reason;
    };
    const Row rows[] = {
        {"stops reading", false, "the program reading the social record stopped reading"},
        {"closes the pipe", true, "Broken pipe"},
    };
    // More than a pipe holds, so that a reader that takes nothing blocks it.
    const std::string large(256 * 1024, 'x');
    for (const Row& row : rows)
    {
        m_Client.Reset(SocialPolicy::Accept);
        // O_NONBLOCK lets the reader open before there is a writer. It must be open before
        // SetRecordFile, and nothing is ever read from it, so the large post fills the pipe.
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_TRUE(m_Client.SetRecordFile(pipe, error)) << error;
        m_Client.Initialize("app");
        m_Client.LogIn();
        if (row.closeReader)
            close(reader);
        LogCapture log;
        // Losing the record does not fail the post: it is still kept and PostLink still answers
        // true.
        EXPECT_TRUE(m_Client.PostLink(large, "l", "c")) << row.name;
        EXPECT_TRUE(m_Client.PostLink("two", "l", "c")) << row.name;
        EXPECT_EQ(2u, m_Client.GetPosts().size()) << row.name;
        EXPECT_EQ(1u, log.Count("The social record '" + pipe + "' cannot be written: " + row.reason +
                                "; the posts that follow are kept in the game only"))
            << row.name;
        // The size is unsigned: with fewer than two entries the subtraction wraps to a huge
        // number, and the check fails as it should.
        EXPECT_EQ(1u, log.Entries().size() - 2) << row.name << ": one line beside the two posts'";
        if (!row.closeReader)
            close(reader);
    }
}

TEST(SocialPolicyTest, OnlyTheThreeNamesParse)
{
    // Starts at a value other than Deny, so that the check below proves the parser wrote its
    // result.
    SocialPolicy policy = SocialPolicy::Offline;
    EXPECT_TRUE(ParseSocialPolicy("deny", policy));
    EXPECT_EQ(SocialPolicy::Deny, policy);
    for (const char* text : {"", "Accept", "accept ", "none"})
        EXPECT_FALSE(ParseSocialPolicy(text, policy)) << text;
}

// Scripts import the entry points from the executable itself: both hosts of
// managed code must export all five.
TEST(SocialEntryPointsTest, ThePlayerAndTheGameHostExportAllFive)
{
    for (const char* program : {NIVEX_PLAYER_PATH, NIVEX_GAME_TEST_HOST_PATH})
    {
        std::string symbols;
        // With -D and --defined-only, nm lists the dynamic symbols the program itself provides. "
        // T " before the name asks for an exported function, and the newline after it keeps a
        // longer name with the same beginning from matching.
        EXPECT_EQ(0, RunShellCommand(std::string("nm -D --defined-only '") + program + "'", symbols)) << program;
        for (const char* name :
             {"_socialInitialize", "_socialIsLoggedIn", "_socialLogIn", "_socialLogOut", "_socialPostLink"})
            EXPECT_NE(std::string::npos, symbols.find(std::string(" T ") + name + "\n")) << program << " " << name;
    }
}
} // namespace
