#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(GameObject)
IMPLEMENT_OBJECT_CLASS(Component)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Behaviour)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Filter)
IMPLEMENT_OBJECT_CLASS(Pipeline)
