#pragma once
// Tests that a sanitizer build cannot run, each skipped with the reason.

#include <gtest/gtest.h>

// The managed runtime's collector (Boehm's) stops the other threads with
// signals, which ThreadSanitizer holds back until the receiving thread next
// enters an intercepted call: a collection forced while a download, audio or
// level-loading thread runs, or while the runtime's own finalizer thread
// waits for the collector's lock, may wait for them for ever.
#if defined(__SANITIZE_THREAD__)
#define NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER()                                                   \
    GTEST_SKIP() << "skipped under ThreadSanitizer: the managed collector's stop-the-world signals hang here"
#else
#define NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER() static_cast<void>(0)
#endif

// A player runs the managed runtime too: under ThreadSanitizer its
// collections meet the same held-back signals, and a player driven end to
// end does not finish.
#if defined(__SANITIZE_THREAD__)
#define NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER()                                                              \
    GTEST_SKIP() << "skipped under ThreadSanitizer: the player's managed collector hangs on its signals"
#else
#define NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER() static_cast<void>(0)
#endif

// AddressSanitizer's shadow memory alone reserves terabytes of address
// space: a player under an address limit (prlimit --as) cannot start.
#if defined(__SANITIZE_ADDRESS__)
#define NIVEX_SKIP_ADDRESS_LIMITS_UNDER_ADDRESS_SANITIZER()                                                      \
    GTEST_SKIP() << "skipped under AddressSanitizer: its shadow memory does not fit an address limit"
#else
#define NIVEX_SKIP_ADDRESS_LIMITS_UNDER_ADDRESS_SANITIZER() static_cast<void>(0)
#endif
