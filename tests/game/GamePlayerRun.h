#pragma once
// The player on the game's data, headless at 1/30 s frames, driven by a
// play script, as the game's end-to-end tests run it.

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct GamePlayerRun
{
    // The exit status; -1 when the player did not exit by itself.
    int status = -1;
    // Standard output and error together.
    std::string output;
};

inline GamePlayerRun RunGamePlayer(const std::string& options, const std::string& play)
{
    const std::string command = std::string("\"") + NIVEX_PLAYER_PATH + "\" --headless --frame-time 0.0333333 " +
                                options + " --play \"" + play + "\" \"" + NIVEX_GAME_DATA_FOLDER + "\" 2>&1";
    GamePlayerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
