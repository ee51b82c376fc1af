#pragma once
// The HTTP layer downloads run on, installed by the shell (Platform/Http) so
// that the engine includes no network library. It is main-thread only: a
// transfer's callbacks run inside Pump, one terminal callback (finished or
// failed) ends each transfer, and the layer never touches a listener after
// that call or after Cancel.

#include <cstddef>
#include <cstdint>
#include <string>

struct WWWRequest;

class HttpTransferListener
{
public:
    // Once, before the first data or the terminal callback: the response's
    // content length from its headers, -1 when it gave none.
    virtual void OnHttpResponse(int64_t expectedLength) = 0;
    // A chunk of the body; false stops the transfer (it then ends failed).
    virtual bool OnHttpData(const uint8_t* bytes, size_t length) = 0;
    virtual void OnHttpFinished() = 0;
    virtual void OnHttpFailed(const std::string& message) = 0;

protected:
    ~HttpTransferListener() = default;
};

class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    // Starts the transfer; false (and no callback ever) with a message when
    // it cannot start.
    virtual bool Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error) = 0;
    // Drops the listener's transfer without a callback.
    virtual void Cancel(HttpTransferListener* listener) = 0;
    // Moves every transfer on as far as it goes without waiting.
    virtual void Pump() = 0;
    // Sleeps until a transfer has something to do or the time is up (tests
    // and benchmarks pump in a loop with it).
    virtual void Wait(int milliseconds) = 0;
    virtual size_t GetActiveTransferCount() const = 0;
};

// The installed layer, or null (downloads then fail at once).
void InstallHttpTransport(HttpTransport* transport);
HttpTransport* GetHttpTransport();
