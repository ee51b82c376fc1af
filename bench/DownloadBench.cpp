// Loopback download throughput through WWW (the HTTP layer's multi interface
// pumped as the run loop pumps it, the delegate's buffer growth included)
// against a plain blocking libcurl transfer of the same file, in one run. A
// server thread of this program serves the file on 127.0.0.1. The file is a
// 20 MiB body with no zero byte, as a text (JSON, a log) is: the download's
// bundle check must cost it nothing, so WWW keeps within a small factor of
// curl alone.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "Platform/Http/CurlHttpTransport.h"
#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/WWW.h"

namespace
{
const size_t kFileSize = 20 << 20;

// Answers every request on its connection with the same file, then closes.
class FileServer
{
public:
    FileServer() : m_Body(kFileSize, 'n')
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 16);
        m_Header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFileSize) + "\r\nConnection: close\r\n\r\n";
        m_Thread = std::thread([this] { Serve(); });
    }
    ~FileServer()
    {
        m_Stop = true;
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/file"; }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            int connection = accept(m_Listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[4096];
            std::string received;
            while (received.find("\r\n\r\n") == std::string::npos)
            {
                ssize_t got = recv(connection, request, sizeof(request), 0);
                if (got <= 0)
                    break;
                received.append(request, size_t(got));
            }
            std::string reply = m_Header + m_Body;
            for (size_t sent = 0; sent < reply.size();)
            {
                ssize_t wrote = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += size_t(wrote);
            }
            close(connection);
        }
    }

    std::string m_Body;
    std::string m_Header;
    int m_Listener;
    int m_Port;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

FileServer& Server()
{
    static FileServer server;
    return server;
}

size_t CountBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void BM_PlainCurlTransfer(benchmark::State& state)
{
    std::string url = Server().Url();
    for (auto _ : state)
    {
        size_t total = 0;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountBytes);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (total != kFileSize)
            state.SkipWithError("short transfer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_PlainCurlTransfer)->Unit(benchmark::kMillisecond);

void BM_WWWDownload(benchmark::State& state)
{
    InstallCurlHttpTransport();
    std::string url = Server().Url();
    for (auto _ : state)
    {
        WWW* download = CreatePlatformWWW(url.c_str(), nullptr, -1, std::map<std::string, std::string>());
        download->Retain();
        while (!download->IsDone())
        {
            GetHttpTransport()->Wait(100);
            PumpWebDownloads();
        }
        if (download->GetSize() != kFileSize)
            state.SkipWithError("short download");
        download->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_WWWDownload)->Unit(benchmark::kMillisecond);
} // namespace
