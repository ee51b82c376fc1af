#pragma once
// What every service program shares: its options (--port N, --bind ADDRESS,
// --lifetime S), a started layer peer of at most 64 connections, the
// "READY <port>" line, and a loop that hands each packet to the service
// until SIGTERM or the lifetime ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Network/NetKit.h"

struct ServiceOptions
{
    int port = 0;                      // 0: ephemeral
    std::string bind = "127.0.0.1";
    double lifetimeSeconds = 0.0;      // 0: until SIGTERM
    std::vector<std::string> rest;     // the program's own options, in order
};

static const int kMaxServicePeers = 64;
static const size_t kMaxServiceStringBytes = 4095;

// Parses the shared options; false with the reason in error.
bool ParseServiceOptions(int argc, char** argv, ServiceOptions& options, std::string& error);

// Starts a peer on the options' address and port; null with a reported line
// when it cannot.
std::unique_ptr<NetPeer> StartServicePeer(NetKit& kit, const ServiceOptions& options);

// A line about a dropped request or an event, on the error stream.
void ServiceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Calls poll every millisecond and each packet to handle, until SIGTERM or
// the lifetime ends.
void RunService(NetPeer& peer, const ServiceOptions& options, const std::function<void(NetPacket&)>& handle,
                const std::function<void()>& poll);
// Ends RunService from inside (tests).
void StopService();
