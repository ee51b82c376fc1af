#pragma once
// The classes of networking, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"

void RegisterNetworkClasses();
