// The proxy service program: see ProxyService.h. Options besides the shared
// ones: --password P (peers must connect with it; never logged),
// --no-ports (servers get no relay port: 136 answers 0).

#include <arpa/inet.h>

#include <cstdio>

#include "Platform/Network/ENetNetKit.h"
#include "tools/NetServices/ProxyService.h"
#include "tools/NetServices/ServiceHost.h"

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error, password;
    bool noPorts = false;
    bool ok = ParseServiceOptions(argc, argv, options, error);
    for (size_t i = 0; ok && i < options.rest.size(); ++i)
    {
        if (options.rest[i] == "--password" && i + 1 < options.rest.size())
        {
            password = options.rest[++i];
            // Refuses a password that is too long instead of cutting it, as a shortened one would
            // no longer match what peers send: 4095 bytes pass, 4096 do not.
            ok = password.size() <= kMaxServiceStringBytes;
            if (!ok)
                error = "--password takes at most 4095 bytes";
        }
        else if (options.rest[i] == "--no-ports")
            noPorts = true;
        else
        {
            ok = false;
            error = "unknown option " + options.rest[i];
        }
    }
    if (!ok)
    {
        std::fprintf(stderr, "nivex-proxy: %s\n", error.c_str());
        return 2;
    }
    ENetNetKit kit;
    std::unique_ptr<NetPeer> peer = kit.IsReady() ? StartServicePeer(kit, options) : nullptr;
    if (peer == nullptr)
        return 1;
    // Set before RunService starts, so it is in place before the first packet is handled. An empty
    // password is passed as null with length 0.
    peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), int(password.size()));
    in_addr bind;
    // The result needs no check: StartServicePeer returned a peer, which it does only after
    // parsing this same text. The address stays in network byte order, as inet_pton writes it.
    inet_pton(AF_INET, options.bind.c_str(), &bind);
    ProxyService service(*peer, bind.s_addr, noPorts);
    RunService(*peer, options, [&](NetPacket& packet) { service.Handle(packet); }, nullptr);
    return 0;
}
