#pragma once
// The runtime's embedding headers, for the scripting bridge's own sources
// (Runtime/Mono and Runtime/Export) only.

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Runtime/Mono/MonoTypes.h"

// Exported by the runtime but missing from its headers.
extern "C" void mono_set_defaults(int verboseLevel, unsigned int optimizations);
extern "C" unsigned int mono_parse_default_optimizations(const char* options);
// The embedding API's thread-state switch (its header, mono-threads-api.h, is
// not installed).
extern "C" void* mono_threads_enter_gc_unsafe_region_unbalanced(void** stackdata);
