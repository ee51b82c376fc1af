#pragma once
// The whole game played as a user would: the player on the build's game
// data, headless, on a fixed frame time and seed 1, with a fresh preferences
// file and a play script of tests/game/plays; then what the run left: its
// log, its preferences file and its shots, each shot free of the error
// shader's magenta and, where the scenario keeps one, equal to its golden
// in tests/game/Goldens.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GamePlayRun.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "SceneryColours.h"
#include "Support/GoldenImage.h"
#include "app/PlayerProcessFixture.h"

class GamePlaysFixture : public PlayerProcessFixture
{
protected:
    GamePlaysFixture() : PlayerProcessFixture("game-plays") {}

    std::string PrefsPath() const { return m_Folder + "/prefs"; }
    std::string ShotsFolder() const { return m_Folder + "/shots"; }

    // The play script of tests/game/plays by file name.
    static std::string PlayPath(const std::string& play)
    {
        return std::string(NIVEX_GAME_PLAYS) + "/" + play;
    }

    // The player on the play at the given window size; the preferences and
    // shots start empty.
    PlayerRun RunPlay(const std::string& playPath, const std::string& size = "480x320")
    {
        return Run(PlayArguments(playPath, size));
    }

    // The player's command line for the play; empties the preferences and shots.
    std::string PlayArguments(const std::string& playPath, const std::string& size)
    {
        std::filesystem::remove(PrefsPath());
        std::filesystem::remove_all(ShotsFolder());
        std::filesystem::create_directories(ShotsFolder());
        return "--headless --size " + size + " --frame-time 0.0333333 --seed 1 --prefs '" + PrefsPath() +
               "' --shots '" + ShotsFolder() + "' --play '" + playPath + "' '" + NIVEX_GAME_DATA_FOLDER + "'";
    }

    // The preferences file the run left, by key; fails the test when it does
    // not parse.
    std::map<std::string, std::string> StoredPrefs() const
    {
        std::vector<PlayerPrefsFileEntry> entries;
        std::string reason;
        EXPECT_TRUE(ParsePlayerPrefsFile(ReadFileBytes(PrefsPath()), entries, reason)) << reason;
        std::map<std::string, std::string> prefs;
        for (const PlayerPrefsFileEntry& entry : entries)
            prefs[entry.key] = entry.text;
        return prefs;
    }

    // The profile list's names from position 0 up to the first gap.
    static std::vector<std::string> StoredProfileNames(const std::map<std::string, std::string>& prefs)
    {
        std::vector<std::string> names;
        for (auto at = prefs.find("#plist|0"); at != prefs.end();
             at = prefs.find("#plist|" + std::to_string(names.size())))
            names.push_back(at->second);
        return names;
    }

    // A profile's record field ("NAME|Progress|0|f0|FIELD"); "(none)" when absent.
    static std::string RecordField(const std::map<std::string, std::string>& prefs,
                                   const std::string& profile, const std::string& field)
    {
        auto at = prefs.find(profile + "|Progress|0|f0|" + field);
        return at != prefs.end() ? at->second : "(none)";
    }

    // A stored array (its values separated by tabs) as its values.
    static std::vector<std::string> StoredArray(const std::string& text)
    {
        std::vector<std::string> values;
        std::istringstream in(text);
        for (std::string value; std::getline(in, value, '\t');)
            values.push_back(value);
        return values;
    }

    // The run's shot, read; fails the test when it is missing, of another
    // size or shows the error shader's magenta.
    testing::AssertionResult ReadShot(const std::string& name, Picture& picture, int width = 480,
                                      int height = 320) const
    {
        if (!picture.Read(ShotsFolder() + "/" + name + ".png"))
            return testing::AssertionFailure() << "no shot " << name;
        if (picture.width != width || picture.height != height)
            return testing::AssertionFailure() << name << " is " << picture.width << " x " << picture.height;
        testing::AssertionResult clean = HasNoMagenta(picture);
        if (!clean)
            return clean << " in " << name;
        return testing::AssertionSuccess();
    }

    // The run's 480 x 320 shot against tests/game/Goldens/GOLDEN.png (±3 per
    // channel, 0.5 % of the pixels), and free of magenta.
    void ExpectShotMatchesGolden(const std::string& shot, const std::string& golden) const
    {
        Picture picture;
        ASSERT_TRUE(ReadShot(shot, picture));
        EXPECT_TRUE(MatchesGolden(std::string(NIVEX_GAME_GOLDENS) + "/" + golden + ".png", picture.width,
                                  picture.height, picture.rgba));
    }
};
