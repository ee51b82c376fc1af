/*
 * Starts a Python web server as a child process and talks to it through pipes and a scratch
 * folder. The server prints its two ports on standard output, takes the files to serve from the
 * folder and logs its requests there, where Requests() reads them back. Its standard input is held
 * open until the destructor closes it and waits for the process to end. Check Running() before
 * using a URL, since a failed start leaves the port at 0.
 */
#pragma once
// The loopback web server of the download tests (http_test_server.py), run
// for one test and stopped with it, and a pump that moves downloads on until
// a condition holds or a few seconds have passed.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Misc/HttpTransport.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/TestWorkingDirectory.h"

// One request as read back from the server's log, with the headers as whole lines in the order
// logged.
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;

    // Matches the name in any case and skips the colon and one space: for "Host: x" the value
    // starts at 4 + 2 = 6. The length check keeps that start within the string, so a bare "Host:"
    // yields an empty string, as a missing header does.
    std::string Header(const std::string& name) const
    {
        for (const std::string& header : headers)
        {
            if (header.size() > name.size() + 1 && strncasecmp(header.c_str(), name.c_str(), name.size()) == 0 &&
                header[name.size()] == ':')
                return header.substr(name.size() + 2);
        }
        return std::string();
    }
    // Tells an empty header from a missing one, which Header() cannot: a bare "Host:" counts as
    // present here.
    bool HasHeader(const std::string& name) const
    {
        for (const std::string& header : headers)
        {
            if (strncasecmp(header.c_str(), name.c_str(), name.size()) == 0 && header.size() > name.size() &&
                header[name.size()] == ':')
                return true;
        }
        return false;
    }
};

class HttpTestServer
{
public:
    // With tls, the same paths are also served over TLS with a certificate
    // made for the run (which nothing trusts).
    explicit HttpTestServer(bool tls = false)
    {
        m_Folder = MakeScratchFolder("nivex-http-tests");
        if (m_Folder.empty())
            return;
        m_Log = m_Folder + "/requests.log";
        std::string certificate = m_Folder + "/certificate.pem", key = m_Folder + "/key.pem";
        if (tls)
        {
            // The address is listed as an alternative name because TlsUrl addresses the server by
            // IP, not by host name.
            std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                  "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + certificate +
                                  "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                return;
        }
        int toServer[2], fromServer[2];
        if (pipe(toServer) != 0 || pipe(fromServer) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(toServer[0], 0);
            dup2(fromServer[1], 1);
            close(toServer[1]);
            close(fromServer[0]);
            if (tls)
                execlp("python3", "python3", NIVEX_HTTP_TEST_SERVER, m_Log.c_str(), m_Folder.c_str(),
                       certificate.c_str(), key.c_str(), (char*)nullptr);
            else
                execlp("python3", "python3", NIVEX_HTTP_TEST_SERVER, m_Log.c_str(), m_Folder.c_str(), (char*)nullptr);
            _exit(127);
        }
        // With the child's ends closed here, a server that dies before printing its ports gives
        // fscanf an end of file instead of blocking it for good.
        close(toServer[0]);
        close(fromServer[1]);
        m_Stdin = toServer[1];
        FILE* out = fdopen(fromServer[0], "r");
        // Both numbers must arrive; otherwise the port is reset and Running() reports false.
        if (out != nullptr && fscanf(out, "%d %d", &m_Port, &m_TlsPort) != 2)
            m_Port = 0;
        if (out != nullptr)
            fclose(out);
    }
    ~HttpTestServer()
    {
        if (m_Stdin >= 0)
            close(m_Stdin);
        if (m_Pid > 0)
        {
            int status = 0;
            // Closing its input is the server's cue to stop. It gets up to 100 x 20 ms, two
            // seconds, before being killed. If the loop has already reaped it, the next waitpid
            // returns -1 and the kill is skipped.
            for (int i = 0; i < 100 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i)
                usleep(20000);
            if (waitpid(m_Pid, &status, WNOHANG) == 0)
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
            }
        }
        if (!m_Folder.empty())
            DeleteFileOrFolderRecursive(m_Folder);
    }

    bool Running() const { return m_Port > 0; }
    int Port() const { return m_Port; }
    std::string TlsUrl(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_TlsPort) + path;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    std::string WithCredentials(const std::string& userInfo, const std::string& path) const
    {
        return "http://" + userInfo + "@127.0.0.1:" + std::to_string(m_Port) + path;
    }
    // A file the server hands out under /files/<name>.
    void Serve(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a request can ask for it. Serving a name again replaces its contents.
        std::ofstream(m_Folder + "/" + name, std::ios::binary) << bytes;
    }

    // Rebuilds the requests from the log on each call. "REQUEST GET /a" opens a new one, with the
    // method between offset 8 and the next space and the path after it; "H " and "B " lines add to
    // the latest request, and are ignored before the first.
    std::vector<RecordedRequest> Requests() const
    {
        std::vector<RecordedRequest> requests;
        std::ifstream log(m_Log);
        std::string line;
        while (std::getline(log, line))
        {
            if (line.compare(0, 8, "REQUEST ") == 0)
            {
                RecordedRequest request;
                size_t space = line.find(' ', 8);
                request.method = line.substr(8, space - 8);
                request.path = line.substr(space + 1);
                requests.push_back(request);
            }
            else if (!requests.empty() && line.compare(0, 2, "H ") == 0)
                requests.back().headers.push_back(line.substr(2));
            else if (!requests.empty() && line.compare(0, 2, "B ") == 0)
            {
                std::string hex = line.substr(2);
                // The body is logged as hex pairs: "4f4b" becomes "OK". An odd last digit is
                // dropped.
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    requests.back().body.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
            }
        }
        return requests;
    }

private:
    std::string m_Folder;
    std::string m_Log;
    pid_t m_Pid = -1;
    int m_Stdin = -1;
    int m_Port = 0;
    int m_TlsPort = 0;
};

// Pumps the downloads until done() holds; false when ten seconds pass first.
inline bool PumpDownloadsUntil(const std::function<bool()>& done, double seconds = 10.0)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds returns true without
    // pumping.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (HttpTransport* transport = GetHttpTransport())
            transport->Wait(20);
        PumpWebDownloads();
    }
    return true;
}
