#pragma once
// Which thread is the main one. The ID is recorded before main by a static
// initialiser (static initialisation runs on the main thread); start-up
// records it again before the engine is initialised.

#include "Runtime/Threads/Thread.h"

void SetMainThreadID();
ThreadID GetMainThreadID();
bool IsMainThread();
