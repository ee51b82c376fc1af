// The NAT facilitator service program: see FacilitatorService.h. It takes
// only the shared options.

#include <cstdio>

#include "Platform/Network/ENetNetKit.h"
#include "tools/NetServices/FacilitatorService.h"
#include "tools/NetServices/ServiceHost.h"

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    // A failed parse always sets error, so an empty error below means that parsing worked and rest
    // holds at least one entry, which makes rest[0] valid. Exit code 2 stands for a bad command
    // line, 1 for a failed start.
    if (!ParseServiceOptions(argc, argv, options, error) || !options.rest.empty())
    {
        std::fprintf(stderr, "nivex-facilitator: %s\n",
                     error.empty() ? ("unknown option " + options.rest[0]).c_str() : error.c_str());
        return 2;
    }
    ENetNetKit kit;
    std::unique_ptr<NetPeer> peer = kit.IsReady() ? StartServicePeer(kit, options) : nullptr;
    if (peer == nullptr)
        return 1;
    FacilitatorService service(*peer);
    RunService(*peer, options, [&](NetPacket& packet) { service.Handle(packet); }, [&] { service.Poll(); });
    return 0;
}
