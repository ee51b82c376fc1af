#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Runs callbacks bound to objects after a delay, in passes of the player loop.
class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)
public:
    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
};

void RegisterGameCodeClasses();
