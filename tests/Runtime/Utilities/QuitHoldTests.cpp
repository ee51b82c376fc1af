// What the quit's watchdog reads of the holds, without a lock: the newest
// standing hold's text, through nested holds, holds on other threads, more
// holds than have room for a text, and a text longer than its room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Utilities/QuitHold.h"

namespace
{
// The newest hold's text, or "(none)".
std::string Newest()
{
    char text[kQuitHoldTextBytes];
    return CopyNewestQuitHoldText(text) ? std::string(text) : std::string("(none)");
}
} // namespace

TEST(QuitHoldTest, TheNewestStandingHoldIsTheOneSaid)
{
    EXPECT_FALSE(IsQuitHeld());
    EXPECT_EQ(Newest(), "(none)");
    const unsigned long before = QuitHoldChanges();
    {
        QuitHold startUp("the start-up's engine steps");
        EXPECT_TRUE(IsQuitHeld());
        EXPECT_EQ(Newest(), "the start-up's engine steps");
        {
            QuitHold check("the check of the game file 'level0'");
            EXPECT_EQ(Newest(), "the check of the game file 'level0'");
        }
        // The inner one's end leaves the outer one said again.
        EXPECT_EQ(Newest(), "the start-up's engine steps");
        // One that begins on another thread and stands is the newest.
        std::unique_ptr<QuitHold> loading;
        std::thread([&] { loading.reset(new QuitHold("the first read of the file 'sharedassets0.assets'")); }).join();
        EXPECT_EQ(Newest(), "the first read of the file 'sharedassets0.assets'");
        loading.reset();
        EXPECT_EQ(Newest(), "the start-up's engine steps");
    }
    EXPECT_FALSE(IsQuitHeld());
    EXPECT_EQ(Newest(), "(none)");
    // Every begin and end is a change the watchdog's count starts over on.
    EXPECT_EQ(QuitHoldChanges() - before, 6u);
}

TEST(QuitHoldTest, HoldsBeyondTheTextsRoomStillHold)
{
    std::vector<std::unique_ptr<QuitHold>> holds;
    for (int i = 0; i < 20; ++i)
        holds.emplace_back(new QuitHold(("hold " + std::to_string(i)).c_str()));
    // The newest that found room for its text.
    const std::string newest = Newest();
    ASSERT_EQ(newest.rfind("hold ", 0), 0u) << newest;
    EXPECT_LT(std::stoi(newest.substr(5)), 20);
    holds.erase(holds.begin(), holds.begin() + 19);
    EXPECT_TRUE(IsQuitHeld());
    // The slots freed go to later holds.
    QuitHold later("a later hold");
    EXPECT_EQ(Newest(), "a later hold");
    holds.clear();
    EXPECT_EQ(Newest(), "a later hold");
}

TEST(QuitHoldTest, ALongTextIsCutToItsRoom)
{
    const std::string name(1000, 'x');
    QuitHold hold(("the check of the game file '" + name + "'").c_str());
    const std::string said = Newest();
    EXPECT_EQ(said.size(), size_t(kQuitHoldTextBytes - 1));
    EXPECT_EQ(said.rfind("the check of the game file 'xxx", 0), 0u);
}
