// The connection tester service program: see ConnectionTesterService.h.
// Options besides the shared ones: --nat-type N (0-255) answers every
// NAT-type request with N.

#include <cstdio>
#include <cstdlib>

#include "Platform/Network/ENetNetKit.h"
#include "tools/NetServices/ConnectionTesterService.h"
#include "tools/NetServices/ServiceHost.h"

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    // -1 lies outside the accepted 0 to 255, so it marks that no --nat-type was given.
    int natType = -1;
    bool ok = ParseServiceOptions(argc, argv, options, error);
    // Goes through what the shared parser left over, in order. If that parser failed, the loop is
    // skipped and its error text stays.
    for (size_t i = 0; ok && i < options.rest.size(); ++i)
    {
        char* end = nullptr;
        if (options.rest[i] == "--nat-type" && i + 1 < options.rest.size())
        {
            long value = std::strtol(options.rest[++i].c_str(), &end, 10);
            ok = *end == '\0' && value >= 0 && value <= 255;
            natType = int(value);
        }
        else
            ok = false;
        if (!ok)
            error = "unknown option " + options.rest[i];
    }
    if (!ok)
    {
        std::fprintf(stderr, "nivex-connection-tester: %s\n", error.c_str());
        return 2;
    }
    // Declared before the peer and the service, so it is destroyed after both.
    ENetNetKit kit;
    std::unique_ptr<NetPeer> peer = kit.IsReady() ? StartServicePeer(kit, options) : nullptr;
    if (peer == nullptr)
        return 1;
    ConnectionTesterService service(*peer, natType);
    // RunService returns before service goes out of scope, so the references the lambdas hold stay
    // valid throughout the loop.
    RunService(*peer, options, [&](NetPacket& packet) { service.Handle(packet); }, [&] { service.Poll(); });
    return 0;
}
