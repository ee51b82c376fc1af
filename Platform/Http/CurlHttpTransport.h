#pragma once
// The HTTP layer over libcurl's multi interface: every transfer moves on
// inside Pump, on the calling (main) thread, so all callbacks arrive there.
// http and https only, redirects followed (at most kMaxRedirects, http and
// https only), certificates always checked, credentials offered only to the
// URL's own host with whatever method the server proposes.

#include <cstddef>
#include <map>
#include <memory>

#include "Runtime/Misc/HttpTransport.h"

class CurlHttpTransport : public HttpTransport
{
public:
    enum { kMaxRedirects = 10 };
    // Seconds allowed to connect; the transfer itself has no time limit.
    enum { kConnectTimeoutSeconds = 30 };

    CurlHttpTransport();
    ~CurlHttpTransport() override;  // drops every transfer without callbacks

    bool Start(const WWWRequest& request, HttpTransferListener* listener, std::string* error) override;
    void Cancel(HttpTransferListener* listener) override;
    void Pump() override;
    void Wait(int milliseconds) override;
    size_t GetActiveTransferCount() const override { return m_Transfers.size(); }

    struct Transfer;

private:
    void* m_Multi;  // CURLM
    std::map<HttpTransferListener*, std::unique_ptr<Transfer>> m_Transfers;
};

// The player's layer: one transport for the process, installed with InstallHttpTransport.
void InstallCurlHttpTransport();
