#pragma once
// The networking kit over ENet: one ENet host per started peer, served by a
// thread of its own. See README.md for where it differs from the kit's
// documented behaviour.

#include <memory>

#include "Runtime/Network/NetKit.h"

class ENetNetKit : public NetKit
{
public:
    ENetNetKit();
    ~ENetNetKit() override;
    std::unique_ptr<NetPeer> CreatePeer() override;
    bool IsReady() const { return m_Ready; }

private:
    bool m_Ready = false;
};
