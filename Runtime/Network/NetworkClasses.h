#pragma once
// The classes of networking, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
public:
    using GlobalGameManager::GlobalGameManager;
};

void RegisterNetworkClasses();
