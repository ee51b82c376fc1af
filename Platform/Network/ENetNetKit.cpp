/*
 * Starts ENet and libsodium once for the kit and hands out peers only if both came up.
 */
#include "Platform/Network/ENetNetKit.h"

#include <enet/enet.h>
#include <sodium.h>

#include "Platform/Network/ENetNetPeer.h"
#include "Runtime/Utilities/LogAssert.h"

ENetNetKit::ENetNetKit()
{
    if (enet_initialize() != 0)
    {
        ErrorString("The network library could not be initialized; no peer will start.");
        return;
    }
    if (sodium_init() < 0)
    {
        ErrorString("The cryptography library could not be initialized; no peer will start.");
        // Undone here because m_Ready stays false and the destructor then leaves ENet alone. A
        // sodium_init result of 1 means already initialized and counts as success.
        enet_deinitialize();
        return;
    }
    m_Ready = true;
}

ENetNetKit::~ENetNetKit()
{
    if (m_Ready)
        enet_deinitialize();
}

std::unique_ptr<NetPeer> ENetNetKit::CreatePeer()
{
    if (!m_Ready)
        return nullptr;
    return std::unique_ptr<NetPeer>(new ENetNetPeer());
}
