#pragma once
// The player's command line: what the phone's application bundle fixed
// (where the data is) and the switches of scripted and test runs.

#include <cstdint>
#include <map>
#include <string>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Runtime/Device/SocialClient.h"

struct PlayerOptions
{
    // Holds "mainData", the levels and the "Managed" assemblies.
    std::string dataFolder;
    // 0: run until the window is closed or a script quits.
    int frameCount = 0;
    bool headless = false;
    // Seconds each frame advances the clock by; 0 for real time.
    double fixedFrameTime = 0.0;
    // Frame number (from 1) -> PNG file written after that frame is drawn.
    std::map<int, std::string> screenshots;
    // A touch script (see Platform/Touch/TouchScript.h) played into the
    // run; "" for none.
    std::string touchScript;
    // A play script (see app/PlayScript.h) carried out during the run; ""
    // for none. Its shots go to shotsFolder.
    std::string playScript;
    std::string shotsFolder = ".";
    // The script random generator's seed before start-up, when given.
    bool hasSeed = false;
    uint32_t seed = 0;
    // The preferences file in place of the product's in the user's data
    // folder; "" for that one.
    std::string prefsFile;
    // How review prompts are answered; whether opened URLs are only logged.
    ReviewAnswer reviewAnswer = ReviewAnswer::kWindow;
    bool logOpenedURLs = false;
    int width = 320;
    int height = 480;
    bool showHelp = false;
    // How the local sharing client answers a log-in, and the file each post
    // is appended to ("" for none).
    SocialPolicy socialPolicy = SocialPolicy::Accept;
    std::string socialRecordFile;
    // The WAV file the mixed sound is written to in place of a sound card;
    // "" for the desktop's device.
    std::string soundFile;
};

// False, with the reason in error, for an unusable command line.
bool ParsePlayerOptions(int argc, char** argv, const std::string& defaultDataFolder, PlayerOptions& options,
                        std::string& error);
void PrintPlayerUsage(const char* program);
