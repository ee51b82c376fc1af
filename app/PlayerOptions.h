#pragma once
// The player's command line: what the phone's application bundle fixed
// (where the data is) and the switches of scripted and test runs.

#include <map>
#include <string>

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
    int width = 320;
    int height = 480;
    bool showHelp = false;
};

// False, with the reason in error, for an unusable command line.
bool ParsePlayerOptions(int argc, char** argv, const std::string& defaultDataFolder, PlayerOptions& options,
                        std::string& error);
void PrintPlayerUsage(const char* program);
