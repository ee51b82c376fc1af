// Writes the built-in resources file "nivex default resources" into the data
// folder given as the only argument.

#include <cstdio>

#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "tools/lib/PrimitiveMeshes.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    if (!WriteDefaultResources(argv[1]))
    {
        std::fprintf(stderr, "could not write the default resources into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
