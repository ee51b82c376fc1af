// A fault of our own whose stack passes through a library that
// AddressSanitizer's suppressions name (tools/sanitizers/asan.supp) must
// still be reported. check_suppressions.sh runs this program in an
// AddressSanitizer build and reads its reports.
//   SuppressionProbe address  a bad read of ours in a callback from the
//                             managed runtime, after the runtime's start
//                             (whose own stack copy stays suppressed)
#include <mono/jit/jit.h>
#include <mono/metadata/mono-config.h>
#include <mono/utils/mono-counters.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* mono_threads_enter_gc_unsafe_region_unbalanced(void** stackdata);

namespace
{
int gShared;
int gCounter;
char* gEightBytes;

__attribute__((noinline)) mono_bool OwnBadReadInAMonoCallback(MonoCounter*, void*)
{
    char copy[16];
    volatile size_t size = sizeof(copy);
    std::memcpy(copy, gEightBytes, size);
    gShared = copy[0];
    return 0;
}

// The runtime's start as the engine's (Runtime/Mono/MonoRuntime.cpp): the
// thread leaves the collector-safe state with a mark in this frame, among
// locals of ours.
__attribute__((noinline)) bool StartRuntime()
{
    char locals[64];
    std::snprintf(locals, sizeof(locals), "probe");
    mono_config_parse(nullptr);
    if (mono_jit_init_version(locals, "v4.0.30319") == nullptr)
        return false;
    void* mark = nullptr;
    mono_threads_enter_gc_unsafe_region_unbalanced(&mark);
    return true;
}

void ForEachCounter(CountersEnumCallback callback)
{
    mono_counters_register("probe", MONO_COUNTER_INT | MONO_COUNTER_JIT, &gCounter);
    mono_counters_foreach(callback, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "address") == 0)
    {
        if (!StartRuntime())
        {
            std::fprintf(stderr, "the managed runtime did not start\n");
            return 2;
        }
        gEightBytes = static_cast<char*>(std::malloc(8));
        std::memset(gEightBytes, 0, 8);
        ForEachCounter(OwnBadReadInAMonoCallback);
        std::free(gEightBytes);
    }
    else
    {
        std::fprintf(stderr, "usage: %s address\n", argv[0]);
        return 2;
    }
    std::printf("probe done %d\n", gShared);
    return 0;
}
