/*
 * Checks that a web view hands its address to the system's URL opener, replaced here by one that
 * records it, that closing the view resumes the player, and that a failed load produces an error
 * page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/WebViewController.h"
#include "Runtime/Misc/Player.h"

namespace
{
// Global because the opener is a plain function pointer and carries no state of its own.
std::vector<std::string> gOpenedURLs;
void RecordOpenedURL(const std::string& url)
{
    gOpenedURLs.push_back(url);
}

class WebViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gOpenedURLs.clear();
        SetSystemURLOpener(&RecordOpenedURL);
    }
    void TearDown() override
    {
        SetSystemURLOpener(nullptr);
        PlayerSetPause(kPlayerRunning);
    }
};

TEST_F(WebViewControllerTest, LoadOpensThePageInTheSystemAndCloseResumesThePlayer)
{
    WebViewController page;
    page.Load("https://example.invalid/news");
    EXPECT_TRUE(page.IsShown());
    EXPECT_TRUE(page.IsStatusBarShown());
    ASSERT_EQ(1u, gOpenedURLs.size());
    EXPECT_EQ("https://example.invalid/news", gOpenedURLs[0]);

    // Paused by hand, so that the running state below can only come from Close.
    PlayerSetPause(kPlayerPausedBySystem);
    page.Close();
    EXPECT_FALSE(page.IsShown());
    EXPECT_FALSE(page.IsStatusBarShown());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
}

TEST_F(WebViewControllerTest, FailedPageShowsTheErrorAsTextAndANewLoadClearsIt)
{
    WebViewController page;
    page.Load("https://example.invalid/");
    page.LoadFailed("No <b>network</b> & no cache");
    // Only the message's own <, > and & are escaped; the page's markup around it stays.
    EXPECT_EQ("<html><center><font size=+5 color='red'>An error occurred:<br>No &lt;b&gt;network&lt;/b&gt; &amp; no "
              "cache</font></center></html>",
              page.GetErrorPage());
    page.Load("https://example.invalid/again");
    EXPECT_EQ("", page.GetErrorPage());
}
} // namespace
