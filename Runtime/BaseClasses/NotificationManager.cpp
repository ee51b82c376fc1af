#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(NotificationManager)
