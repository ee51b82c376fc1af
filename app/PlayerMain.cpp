// nivex-player: runs a game from its data folder.

#include <cstdio>
#include <string>

#include "app/AppController.h"
#include "app/PlayerExit.h"
#include "app/PlayerOptions.h"
#include "app/QuitSignals.h"

#ifndef NIVEX_SAMPLE_DATA_FOLDER
#define NIVEX_SAMPLE_DATA_FOLDER "Data"
#endif

// Every way out ends in ExitPlayer, which stops the threads of ours first.
int main(int argc, char** argv)
{
    // A quit signal from here on is held until the quit can run: the
    // signals are blocked on this first line, before anything else runs.
    InstallQuitSignals();
    InstallPlayerExit();
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, NIVEX_SAMPLE_DATA_FOLDER, options, error))
    {
        std::fprintf(stderr, "%s\n\n", error.c_str());
        PrintPlayerUsage(argv[0]);
        ExitPlayer(1);
    }
    if (options.showHelp)
    {
        PrintPlayerUsage(argv[0]);
        ExitPlayer(0);
    }
    AppController controller(options);
    ExitPlayer(controller.Run());
}
