// nivex-player: runs a game from its data folder.

#include <cstdio>
#include <string>

#include "app/AppController.h"
#include "app/PlayerOptions.h"

#ifndef NIVEX_SAMPLE_DATA_FOLDER
#define NIVEX_SAMPLE_DATA_FOLDER "Data"
#endif

int main(int argc, char** argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, NIVEX_SAMPLE_DATA_FOLDER, options, error))
    {
        std::fprintf(stderr, "%s\n\n", error.c_str());
        PrintPlayerUsage(argv[0]);
        return 1;
    }
    if (options.showHelp)
    {
        PrintPlayerUsage(argv[0]);
        return 0;
    }
    AppController controller(options);
    return controller.Run();
}
