// The master server service program: see MasterServerService.h. Options
// besides the shared ones: --table-password P (queries must give it; never
// logged), --redirect MASTER FACILITATOR (each "a.b.c.d:port"; registrations
// are sent there), --message TEXT (sent to every new connection).

#include <cstdio>

#include "Platform/Network/ENetNetKit.h"
#include "tools/NetServices/MasterServerService.h"
#include "tools/NetServices/ServiceHost.h"

namespace
{
// Splits at the last colon: "a.b.c.d:80" gives the host "a.b.c.d" and port 80. With nothing after
// the colon strtol yields 0, which the lower bound of 1 refuses. The port is stored only once both
// halves are accepted.
bool ParseAddress(const std::string& text, SystemAddress& address)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    char* end = nullptr;
    long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    std::string host = text.substr(0, colon);
    if (*end != '\0' || port < 1 || port > 65535 || !address.SetBinaryAddress(host.c_str()))
        return false;
    address.port = uint16_t(port);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    ServiceOptions options;
    std::string error;
    MasterServerSettings settings;
    bool ok = ParseServiceOptions(argc, argv, options, error);
    const std::vector<std::string>& rest = options.rest;
    // Stops at the first bad option, so its error is the one printed. A message that is too long
    // is cut to kMaxServiceStringBytes, not refused.
    for (size_t i = 0; ok && i < rest.size(); ++i)
    {
        // Counts the arguments after this one: with three entries and i at 0 it is 2, just enough
        // for --redirect. An option with too few values falls through to the unknown option
        // branch.
        size_t left = rest.size() - i - 1;
        if (rest[i] == "--table-password" && left >= 1)
            settings.tablePassword = rest[++i];
        else if (rest[i] == "--message" && left >= 1)
            settings.message = rest[++i].substr(0, kMaxServiceStringBytes);
        else if (rest[i] == "--redirect" && left >= 2)
        {
            // The flag becomes true only when both addresses parse; a bad first one leaves the
            // second unread.
            settings.redirect = ParseAddress(rest[i + 1], settings.redirectMaster) &&
                                ParseAddress(rest[i + 2], settings.redirectFacilitator);
            ok = settings.redirect;
            i += 2;
            if (!ok)
                error = "--redirect takes two a.b.c.d:port addresses";
        }
        else
        {
            ok = false;
            error = "unknown option " + rest[i];
        }
    }
    if (!ok)
    {
        std::fprintf(stderr, "nivex-master-server: %s\n", error.c_str());
        return 2;
    }
    ENetNetKit kit;
    std::unique_ptr<NetPeer> peer = kit.IsReady() ? StartServicePeer(kit, options) : nullptr;
    if (peer == nullptr)
        return 1;
    MasterServerService service(*peer, settings);
    // The null poll becomes an empty std::function, which RunService tests for and skips.
    RunService(*peer, options, [&](NetPacket& packet) { service.Handle(packet); }, nullptr);
    return 0;
}
