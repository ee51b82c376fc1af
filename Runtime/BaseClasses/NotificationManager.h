#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Lets an observer subscribe to a notification message about one object.
class NotificationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager, 52)
public:
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
};
