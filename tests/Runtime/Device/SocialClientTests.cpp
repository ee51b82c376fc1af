#include <gtest/gtest.h>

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
        EXPECT_EQ(row.posted ? 1u : 0u, m_Client.GetPosts().size());
        m_Client.LogOut();
        EXPECT_FALSE(m_Client.IsLoggedIn());
        EXPECT_FALSE(m_Client.PostLink("after", "l", "c")) << "a post while logged out is no post";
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
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ(int(kLogTypeLog), log.Entries()[0].logType);

    log.Clear();
    m_Client.Reset(SocialPolicy::Accept);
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
    m_Client.SetRecordFile(record);
    m_Client.Initialize("nivex-local-app");
    m_Client.LogIn();
    LogCapture log;
    ASSERT_TRUE(m_Client.PostLink("a\tb\\c", "https://x.invalid/", "line\r\nnext"));
    ASSERT_TRUE(m_Client.PostLink("second", "l", "c"));
    EXPECT_TRUE(log.Contains("Social post: a\tb\\c | https://x.invalid/ | line\r\nnext"));
    EXPECT_EQ("a\tb\\c", m_Client.GetPosts()[0].message);
    EXPECT_EQ("post\tnivex-local-app\ta\\tb\\\\c\thttps://x.invalid/\tline\\r\\nnext\n"
              "post\tnivex-local-app\tsecond\tl\tc\n",
              ReadFile(record));
}

TEST_F(SocialClientTest, AnUnwritableRecordIsReportedOnceAndThePostsStayInMemory)
{
    const std::string record = MakeScratchFolder("social") + "/no-folder/posts.tsv";
    m_Client.SetRecordFile(record);
    m_Client.Initialize("app");
    m_Client.LogIn();
    LogCapture log;
    EXPECT_TRUE(m_Client.PostLink("one", "l", "c"));
    EXPECT_TRUE(m_Client.PostLink("two", "l", "c"));
    EXPECT_EQ(2u, m_Client.GetPosts().size());
    EXPECT_EQ(1u, log.Count("The social record '" + record + "' cannot be written: No such file or directory"));
}

TEST(SocialPolicyTest, OnlyTheThreeNamesParse)
{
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
        EXPECT_EQ(0, RunShellCommand(std::string("nm -D --defined-only '") + program + "'", symbols)) << program;
        for (const char* name :
             {"_socialInitialize", "_socialIsLoggedIn", "_socialLogIn", "_socialLogOut", "_socialPostLink"})
            EXPECT_NE(std::string::npos, symbols.find(std::string(" T ") + name + "\n")) << program << " " << name;
    }
}
} // namespace
