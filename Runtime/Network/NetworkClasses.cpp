/*
 * Registers the class stubs of the networking classes in one call.
 */
#include "Runtime/Network/NetworkClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

void RegisterNetworkClasses()
{
    NetworkView::RegisterClassStub();
    NetworkManager::RegisterClassStub();
    MasterServerInterface::RegisterClassStub();
}
