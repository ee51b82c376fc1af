/*
 * Runs the shared life of a service program: the command line is parsed into options, a peer is
 * started from them, and a loop passes its packets to the program's handler. The loop and the
 * SIGTERM handler meet only in one atomic stop flag, which StopService sets too. Messages go to
 * stderr, so stdout carries just the READY line.
 */
#include "tools/NetServices/ServiceHost.h"

#include <arpa/inet.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
std::atomic<bool> gStop(false);

// Only stores to the atomic flag, because little else may be done inside a signal handler;
// RunService does the real shutdown.
void OnTerminate(int)
{
    gStop.store(true);
}

bool ParseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be a number: "80x" stops at the x, empty text leaves end at text, and
    // NaN fails both comparisons.
    return end != text && *end == '\0' && value >= low && value <= high;
}
} // namespace

bool ParseServiceOptions(int argc, char** argv, ServiceOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string name = argv[i];
        bool hasValue = i + 1 < argc;
        double value = 0.0;
        if (name == "--port")
        {
            if (!hasValue || !ParseNumber(argv[++i], 0, 65535, value))
                return error = "--port takes 0 to 65535", false;
            options.port = int(value);
        }
        else if (name == "--lifetime")
        {
            if (!hasValue || !ParseNumber(argv[++i], 0, 86400, value))
                return error = "--lifetime takes 0 to 86400 seconds", false;
            options.lifetimeSeconds = value;
        }
        else if (name == "--bind")
        {
            in_addr parsed;
            // The address is only checked here and kept as text; StartServicePeer parses it again.
            if (!hasValue || inet_pton(AF_INET, argv[i + 1], &parsed) != 1)
                return error = "--bind takes a dotted IPv4 address", false;
            options.bind = argv[++i];
        }
        else
            options.rest.push_back(name);
    }
    return true;
}

std::unique_ptr<NetPeer> StartServicePeer(NetKit& kit, const ServiceOptions& options)
{
    std::unique_ptr<NetPeer> peer = kit.CreatePeer();
    in_addr bind;
    if (peer == nullptr || inet_pton(AF_INET, options.bind.c_str(), &bind) != 1)
        return nullptr;
    peer->SetBindAddress(bind.s_addr);
    if (!peer->Startup(kMaxServicePeers, 1, uint16_t(options.port)))
    {
        ServiceLine("cannot listen on %s:%d", options.bind.c_str(), options.port);
        return nullptr;
    }
    peer->SetMaximumIncomingConnections(kMaxServicePeers);
    return peer;
}

void ServiceLine(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void StopService()
{
    gStop.store(true);
}

void RunService(NetPeer& peer, const ServiceOptions& options, const std::function<void(NetPacket&)>& handle,
                const std::function<void()>& poll)
{
    // Clears a stop left by an earlier run, so a StopService call made before this point has no
    // effect.
    gStop.store(false);
    struct sigaction action = {};
    action.sa_handler = &OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    // Prints the port the peer really got, since port 0 asks for an ephemeral one; the flush gets
    // the line to a reader on a pipe at once.
    std::printf("READY %d\n", int(peer.GetInternalID().port));
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    while (!gStop.load())
    {
        if (options.lifetimeSeconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > options.lifetimeSeconds)
            break;
        // Empties the queue before the stop flag and lifetime are looked at again. The packet is
        // freed right after handle returns, so a handler must not keep a reference to it.
        while (NetPacket* packet = peer.ReceiveIgnoreRPC())
        {
            handle(*packet);
            peer.DeallocatePacket(packet);
        }
        if (poll)
            poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    peer.Shutdown(100);
}
