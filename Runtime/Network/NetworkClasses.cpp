#include "Runtime/Network/NetworkClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(MasterServerInterface)

void RegisterNetworkClasses()
{
    NetworkView::RegisterClassStub();
    NetworkManager::RegisterClassStub();
    MasterServerInterface::RegisterClassStub();
}
