// Downloads over the curl layer against the loopback test server: what the
// server receives, what the download reports while it runs and after it
// ends, and how credentials in URLs are handled.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "HttpTestServer.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Platform/Http/HttpResponseHead.h"
#include "Runtime/Misc/HttpWWW.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Misc/WWWRequest.h"
#include "Support/LogCapture.h"

namespace
{
typedef std::map<std::string, std::string> Headers;

class WWWDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallCurlHttpTransport();
        ASSERT_TRUE(server.Running());
    }
    void TearDown() override
    {
        for (WWW* download : downloads)
            download->Release();
        PumpDownloadsUntil([] { return GetHttpTransport()->GetActiveTransferCount() == 0; });
    }

    WWW* Start(const std::string& url, const std::string& body = std::string(), int length = -1,
               const Headers& headers = Headers())
    {
        WWW* download = CreatePlatformWWW(url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                          length < 0 && !body.empty() ? int(body.size()) : length, headers);
        download->Retain();
        downloads.push_back(download);
        return download;
    }
    static std::string Data(WWW* download)
    {
        return std::string(reinterpret_cast<const char*>(download->GetData()), download->GetSize());
    }
    static bool Finish(WWW* download)
    {
        return PumpDownloadsUntil([download] { return download->IsDone(); });
    }

    HttpTestServer server;
    std::vector<WWW*> downloads;
};
} // namespace

TEST_F(WWWDownload, APostCarriesItsLengthAndTheScriptsHeadersAndABodyOfZeroIsAPlainGet)
{
    WWW* post = Start(server.Url("/echo"), "a=1&b=2", 7, {{"X-Nivex", "yes"}, {"Content-Type", "text/x-test"}});
    WWW* get = Start(server.Url("/echo"), "ignored", 0, {{"X-Nivex", "yes"}});
    ASSERT_TRUE(Finish(post));
    ASSERT_TRUE(Finish(get));
    EXPECT_EQ(nullptr, post->GetError());
    EXPECT_EQ(1.0f, post->GetUploadProgress());

    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    const RecordedRequest& first = requests[0].method == "POST" ? requests[0] : requests[1];
    const RecordedRequest& second = requests[0].method == "POST" ? requests[1] : requests[0];
    EXPECT_EQ("POST", first.method);
    EXPECT_EQ("7", first.Header("Content-Length"));
    EXPECT_EQ("yes", first.Header("X-Nivex"));
    EXPECT_EQ("text/x-test", first.Header("Content-Type"));
    EXPECT_EQ("a=1&b=2", first.body);
    EXPECT_EQ("GET", second.method);
    EXPECT_FALSE(second.HasHeader("X-Nivex"));
    EXPECT_FALSE(second.HasHeader("Content-Length"));
    EXPECT_NE(std::string::npos, Data(post).find("X-Nivex: yes"));
}

TEST_F(WWWDownload, AFileArrivesWithItsLengthAndFullProgress)
{
    WWW* download = Start(server.Url("/file"));
    EXPECT_FALSE(download->IsDone());
    EXPECT_EQ(0u, download->GetSize());
    ASSERT_TRUE(Finish(download));
    EXPECT_EQ(nullptr, download->GetError());
    EXPECT_EQ(0, Data(download).find("first line of the file\n"));
    EXPECT_FLOAT_EQ(1.0f, download->GetProgress());
    EXPECT_EQ(0.0, download->GetETA());
    EXPECT_EQ("", download->GetResponseHeaders());
    EXPECT_EQ(1, download->GetSecurityPolicy());
}

TEST_F(WWWDownload, WithoutALengthTheProgressStaysNearZeroWhileBytesArrive)
{
    WWW* download = Start(server.Url("/slow"));
    bool sawBytes = false;
    ASSERT_TRUE(PumpDownloadsUntil([&] {
        if (!download->IsDone() && download->GetSize() > 0)
        {
            sawBytes = true;
            EXPECT_LT(download->GetProgress(), 1e-6f);
            EXPECT_EQ(1.0f, download->GetUploadProgress());
        }
        return download->IsDone();
    }));
    EXPECT_TRUE(sawBytes);
    EXPECT_EQ(nullptr, download->GetError());
    EXPECT_EQ(0, Data(download).find("chunk 0\nchunk 1\n"));
}

TEST_F(WWWDownload, ADroppedConnectionEndsWithAnErrorAndKeepsWhatArrived)
{
    WWW* download = Start(server.Url("/drop"));
    ASSERT_TRUE(Finish(download));
    ASSERT_NE(nullptr, download->GetError());
    EXPECT_NE("", std::string(download->GetError()));
    EXPECT_EQ(std::string(100, 'd'), Data(download));
}

TEST_F(WWWDownload, AnAnswerOf400OrMoreIsAnErrorOfItsStatusLineAndKeepsItsPage)
{
    struct Case
    {
        const char* path;
        const char* error;  // null: a success
        const char* data;
    };
    const Case cases[] = {
        {"/status/200", nullptr, "status page 200"},
        {"/status/404", "404 Not Found", "status page 404"},
        {"/status/500", "500 Internal Server Error", "status page 500"},
        {"/status/410/Moved%20Into%20The%20Sea", "410 Moved Into The Sea", "status page 410"},
        {"/status/302", nullptr, "status page 302"},  // a redirect without a place to go is its page
    };
    for (const Case& c : cases)
    {
        WWW* download = Start(server.Url(c.path));
        ASSERT_TRUE(Finish(download)) << c.path;
        if (c.error == nullptr)
            EXPECT_EQ(nullptr, download->GetError()) << c.path << ": " << download->GetError();
        else
            EXPECT_STREQ(c.error, download->GetError()) << c.path;
        EXPECT_EQ(c.data, Data(download)) << c.path;
        EXPECT_EQ(1.0f, download->GetUploadProgress()) << c.path;
    }
}

TEST_F(WWWDownload, ABodyShorterThanItsContentLengthIsAnErrorWhateverTheNumber)
{
    WWW* huge = Start(server.Url("/short-huge"));
    WWW* dropped = Start(server.Url("/drop"));
    ASSERT_TRUE(Finish(huge));
    ASSERT_TRUE(Finish(dropped));
    EXPECT_STREQ("The reply ended after 3 of the 99999999999999999999 bytes its Content-Length announced.",
                 huge->GetError());
    EXPECT_EQ("abc", Data(huge));
    EXPECT_NE(nullptr, dropped->GetError());
    EXPECT_EQ(std::string(100, 'd'), Data(dropped));
}

// The bundle check's work, counted in the bytes handed to it, grows with the
// body's size, not its square: a body whose first bytes are no bundle's is
// decided at its first chunk, and one that begins as a bundle but whose
// header never ends is checked again only each time its size has doubled.
TEST_F(WWWDownload, TheBundleCheckCostsAtMostTheBodysSize)
{
    const size_t mebibyte = 1 << 20;
    std::string json = "{\"log\": \"";
    json.resize(80 * mebibyte, 'j');
    server.Serve("small.json", json.substr(0, 20 * mebibyte));
    server.Serve("large.json", json);
    std::string endless("NivexWeb\0\0\0\0\x02", 13);
    endless.resize(8 * mebibyte, 's');  // its first string never ends
    server.Serve("endless", endless);

    uint64_t checked[3] = {};
    const char* names[3] = {"small.json", "large.json", "endless"};
    const size_t sizes[3] = {20 * mebibyte, 80 * mebibyte, 8 * mebibyte};
    for (int i = 0; i < 3; ++i)
    {
        WWW* download = Start(server.Url(std::string("/files/") + names[i]));
        ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }, 100.0)) << names[i];
        EXPECT_EQ(nullptr, download->GetError()) << names[i];
        EXPECT_EQ(sizes[i], download->GetSize()) << names[i];
        EXPECT_EQ(nullptr, download->GetStream()) << names[i];
        checked[i] = download->GetHeaderBytesChecked();
        EXPECT_LE(checked[i], 4 * sizes[i]) << names[i];
        download->Release();
        downloads.erase(std::find(downloads.begin(), downloads.end(), download));
    }
    // Four times the body, at most four times the work.
    EXPECT_LE(double(checked[1]), 4.0 * double(std::max<uint64_t>(checked[0], 1)) + 4.0 * mebibyte)
        << checked[0] << " bytes checked for 20 MiB, " << checked[1] << " for 80 MiB";
}

TEST(HttpResponseHead, TheFinalResponseDecidesTheFailure)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        uint64_t bodyBytes;
        const char* failure;
    };
    const Case cases[] = {
        {"a success", {"HTTP/1.1 200 OK\r\n", "Content-Length: 5\r\n", "\r\n"}, 5, ""},
        {"no length", {"HTTP/1.1 200 OK\r\n"}, 7, ""},
        {"a short body", {"HTTP/1.1 200 OK", "content-length: 0010"}, 9,
         "The reply ended after 9 of the 10 bytes its Content-Length announced."},
        {"a length past 64 bits", {"HTTP/1.0 200 OK", "Content-Length: 99999999999999999999"}, 3,
         "The reply ended after 3 of the 99999999999999999999 bytes its Content-Length announced."},
        {"a chunked body ignores the length", {"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "Content-Length: 9"}, 2,
         ""},
        {"no body for 304", {"HTTP/1.1 304 Not Modified", "Content-Length: 50"}, 0, ""},
        {"the redirect's head is replaced", {"HTTP/1.1 404 Not Found", "Content-Length: 99", "HTTP/1.1 200 OK"}, 1, ""},
        {"the challenge answered", {"HTTP/1.1 401 Unauthorized", "HTTP/1.1 500 Oops"}, 1, "500 Oops"},
        {"no reason phrase", {"HTTP/2 404 \r\n"}, 0, "404"},
        {"control bytes in the reason", {std::string("HTTP/1.1 403 No\x01Way")}, 0, "403 No?Way"},
        {"a status line that is none", {"HTTP/1.1 4x4 What"}, 0, ""},
    };
    for (const Case& c : cases)
    {
        HttpResponseHead head;
        for (const std::string& line : c.lines)
            head.AddLine(line);
        EXPECT_EQ(c.failure, head.FailureOfCompleteTransfer(c.bodyBytes)) << c.what;
    }
    HttpResponseHead longReason;
    longReason.AddLine("HTTP/1.1 400 " + std::string(1000, 'r'));
    EXPECT_EQ(4u + HttpResponseHead::kMaxReasonLength, longReason.GetStatusLine().size());
}

TEST_F(WWWDownload, UnreachableAndRefusedSchemesFailWithTheLayersText)
{
    WWW* download = Start("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/file");
    ASSERT_TRUE(Finish(download));
    ASSERT_NE(nullptr, download->GetError());
    EXPECT_EQ(0.0f, download->GetUploadProgress());
    EXPECT_TRUE(server.Requests().empty());

    // Port 1 of the loopback address answers nothing: the connection is refused.
    WWW* refused = Start("http://127.0.0.1:1/file");
    ASSERT_TRUE(Finish(refused));
    ASSERT_NE(nullptr, refused->GetError());
    EXPECT_NE(std::string::npos, std::string(refused->GetError()).find("127.0.0.1")) << refused->GetError();
    EXPECT_EQ(0u, refused->GetSize());
}

// A scheme WWW does not take is refused in the engine's words, naming the
// three it takes, and nothing reaches the network.
TEST_F(WWWDownload, AnUnsupportedSchemeIsRefusedNamingTheSchemesWWWTakes)
{
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const struct
    {
        std::string url;
        const char* why;
    } rows[] = {
        {"ftp://" + host + "/file", "its scheme is 'ftp'"},
        {"gopher://" + host + "/file", "its scheme is 'gopher'"},
        {"nosuch://" + host + "/file", "its scheme is 'nosuch'"},
        {host + "/file", "it names no scheme"},
        {"www.example.invalid/file", "it names no scheme"},
    };
    for (const auto& row : rows)
    {
        WWW* download = Start(row.url);
        ASSERT_TRUE(Finish(download)) << row.url;
        ASSERT_NE(nullptr, download->GetError()) << row.url;
        EXPECT_EQ("The URL '" + row.url + "' cannot be downloaded: WWW takes only http://, https:// and file:// URLs (" +
                      row.why + ").",
                  download->GetError());
        EXPECT_EQ(0u, download->GetSize()) << row.url;
    }
    EXPECT_TRUE(server.Requests().empty());
    // The case of a scheme is no matter.
    WWW* upper = Start("HTTP://" + host + "/file");
    ASSERT_TRUE(Finish(upper));
    EXPECT_EQ(nullptr, upper->GetError());
}

TEST_F(WWWDownload, RedirectsToOtherSchemesAreRefused)
{
    WWW* download = Start(server.Url("/redirect-file"));
    ASSERT_TRUE(Finish(download));
    ASSERT_NE(nullptr, download->GetError());
    EXPECT_NE(std::string::npos, std::string(download->GetError()).find("file")) << download->GetError();
    EXPECT_EQ(0u, download->GetSize());
}

TEST(WWWDownloadOverTLS, ACertificateNobodyVouchesForIsRefused)
{
    InstallCurlHttpTransport();
    HttpTestServer server(true);
    ASSERT_TRUE(server.Running());
    WWW* download = CreatePlatformWWW(server.TlsUrl("/file").c_str(), nullptr, -1, Headers());
    download->Retain();
    ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }));
    ASSERT_NE(nullptr, download->GetError());
    EXPECT_NE(std::string::npos, std::string(download->GetError()).find("certificate")) << download->GetError();
    EXPECT_EQ(0u, download->GetSize());
    EXPECT_TRUE(server.Requests().empty()) << "no request crossed the refused connection";
    download->Release();
}

TEST_F(WWWDownload, ReleasingARunningDownloadKeepsItUntilItsNextDataStopsTheTransfer)
{
    int before = GetLiveWWWCount();
    WWW* download = CreatePlatformWWW(server.Url("/slow").c_str(), nullptr, -1, Headers());
    download->Retain();
    HttpWWW* plain = static_cast<HttpWWW*>(download);
    ASSERT_TRUE(PumpDownloadsUntil([&] { return download->GetSize() > 0; }));
    download->Release();
    EXPECT_EQ(before + 1, GetLiveWWWCount());
    EXPECT_TRUE(plain->IsAborted());
    EXPECT_EQ(1, plain->GetReferenceCount());

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpDownloadsUntil([&] { return GetLiveWWWCount() == before; }));
    // The slow reply takes two seconds; the next chunk (a quarter second) stops it.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
    EXPECT_EQ(0u, GetHttpTransport()->GetActiveTransferCount());
}

TEST_F(WWWDownload, CancelKeepsAReferenceUntilTheTransferIsGone)
{
    int before = GetLiveWWWCount();
    WWW* download = CreatePlatformWWW(server.Url("/slow").c_str(), nullptr, -1, Headers());
    download->Retain();
    download->Cancel();
    download->Release();
    EXPECT_EQ(before + 1, GetLiveWWWCount());
    ASSERT_TRUE(PumpDownloadsUntil([&] { return GetLiveWWWCount() == before; }));
}

TEST_F(WWWDownload, AHeaderHoldingALineBreakIsRefusedAndNothingIsSent)
{
    LogCapture log;
    WWW* refused = Start(server.Url("/echo"), "body", -1, {{"X-Evil", "a\r\nX-Injected: 1"}});
    EXPECT_TRUE(refused->IsDone());
    ASSERT_NE(nullptr, refused->GetError());
    EXPECT_NE(std::string::npos, std::string(refused->GetError()).find("X-Evil"));
    WWW* badName = Start(server.Url("/echo"), "body", -1, {{std::string("X-\nName", 7), "v"}});
    EXPECT_TRUE(badName->IsDone());
    EXPECT_NE(nullptr, badName->GetError());

    WWW* after = Start(server.Url("/file"));
    ASSERT_TRUE(Finish(after));
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("/file", requests[0].path);
}

TEST_F(WWWDownload, CredentialsOfTheURLGoOnlyToItsHostAndNeverShow)
{
    struct Case
    {
        const char* what;
        std::string url;
        const char* expectedData;
        const char* expectedLastPath;
        bool authorizationSent;
    };
    const Case cases[] = {
        {"basic challenge", server.WithCredentials("u:p", "/basic"), "authorized", "/basic", true},
        {"digest challenge", server.WithCredentials("u:p", "/digest"), "authorized", "/digest", true},
        {"redirect to another host", server.WithCredentials("u:p", "/redirect-localhost/basic"), "who are you",
         "/basic", false},
        {"no credentials", server.Url("/basic"), "who are you", "/basic", false},
        {"at sign in the query", server.Url("/echo?m=a@b"), nullptr, "/echo?m=a@b", false},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        size_t earlier = server.Requests().size();
        WWW* download = Start(c.url);
        ASSERT_TRUE(Finish(download)) << c.what;
        // A challenge left unanswered ends with its status, its page readable.
        if (!c.authorizationSent && std::string(c.expectedLastPath) == "/basic")
            EXPECT_STREQ("401 Unauthorized", download->GetError()) << c.what;
        else
            EXPECT_EQ(nullptr, download->GetError()) << c.what;
        if (c.expectedData != nullptr)
        {
            EXPECT_EQ(c.expectedData, Data(download)) << c.what;
        }
        EXPECT_EQ(std::string::npos, std::string(download->GetUrl()).find("u:p@")) << c.what;

        std::vector<RecordedRequest> all = server.Requests();
        ASSERT_GT(all.size(), earlier) << c.what;
        std::vector<RecordedRequest> requests(all.begin() + long(earlier), all.end());
        EXPECT_EQ(c.expectedLastPath, requests.back().path) << c.what;
        EXPECT_EQ(c.authorizationSent, requests.back().HasHeader("Authorization")) << c.what;
        if (std::string(c.what) == "redirect to another host")
        {
            EXPECT_EQ("localhost:" + std::to_string(server.Port()), requests.back().Header("Host"));
            for (const RecordedRequest& request : requests)
                EXPECT_FALSE(request.HasHeader("Authorization")) << request.path;
        }
        if (std::string(c.what) == "no credentials")
        {
            EXPECT_EQ(1u, requests.size()) << "a challenge without credentials is not answered";
        }
    }
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("u:p@")) << entry.message;
}

TEST(WWWRequest, CredentialsComeOnlyFromTheAuthority)
{
    struct Case
    {
        const char* url;
        const char* stripped;
        bool present;
        std::string user;
        std::string password;
    };
    const Case cases[] = {
        {"http://u:p@host/x", "http://host/x", true, "u", "p"},
        {"http://host/p?mail=a@b.c", "http://host/p?mail=a@b.c", false, "", ""},
        {"http://host#a@b", "http://host#a@b", false, "", ""},
        {"http://user@host:81/", "http://host:81/", true, "user", ""},
        {"http://a@b:c:d@host/", "http://host/", true, "a@b", "c:d"},
        {"u:p@host/x", "host/x", true, "u", "p"},
        {"http://host", "http://host", false, "", ""},
    };
    for (const Case& c : cases)
    {
        WWWCredentials credentials;
        EXPECT_EQ(c.stripped, StripURLCredentials(c.url, &credentials)) << c.url;
        EXPECT_EQ(c.present, credentials.present) << c.url;
        EXPECT_EQ(c.user, credentials.user) << c.url;
        EXPECT_EQ(c.password, credentials.password) << c.url;
    }

    WWWCredentials longOnes;
    std::string user(300, 'n'), password(300, 'w');
    EXPECT_EQ("http://host/", StripURLCredentials("http://" + user + ":" + password + "@host/", &longOnes));
    EXPECT_EQ(std::string(255, 'n'), longOnes.user);
    EXPECT_EQ(std::string(255, 'w'), longOnes.password);
}

TEST(WWWRequest, TheBufferGrowsByTheRuleAndRefusesToOverflow)
{
    size_t next = 0;
    EXPECT_TRUE(NextWWWBufferCapacity(2, 10, &next));
    EXPECT_EQ(14u, next);
    const size_t maximum = std::numeric_limits<size_t>::max();
    EXPECT_FALSE(NextWWWBufferCapacity(maximum / 2 + 1, 1, &next));
    EXPECT_FALSE(NextWWWBufferCapacity(maximum / 4, maximum / 2 + 3, &next));

    WWWDataBuffer buffer;
    EXPECT_EQ(2u, buffer.Capacity());
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(buffer.Append(bytes, 1));
    EXPECT_EQ(2u, buffer.Capacity());
    EXPECT_TRUE(buffer.Append(bytes, 5));
    EXPECT_EQ(9u, buffer.Capacity());
    EXPECT_EQ(6u, buffer.Size());
    EXPECT_EQ(5, buffer.Data()[5]);
}

TEST(WWWCachedDownload, IsDoneAtOnceWithItsErrorAndGivesNoData)
{
    LogCapture log;
    WWW* cached = CreateCachedWWW("http://u:secret@127.0.0.1:1/bundle", 1);
    cached->Retain();
    EXPECT_TRUE(cached->IsDone());
    EXPECT_STREQ("Caching is not supported on this platform.", cached->GetError());
    EXPECT_STREQ("http://127.0.0.1:1/bundle", cached->GetUrl());
    EXPECT_EQ(WWW::kCachedDownload, cached->GetType());
    EXPECT_EQ(nullptr, cached->GetData());
    EXPECT_EQ(0u, cached->GetSize());
    EXPECT_EQ(2u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    EXPECT_FALSE(cached->HasDownloadedOrMayBlock());
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\nCaching is not supported on this platform."));
    cached->Release();
}

TEST(WWWLifetime, ADownloadReleasedLastOnAnotherThreadIsDeletedAtTheNextPump)
{
    int before = GetLiveWWWCount();
    // Refused at once: finished without a transfer, so the release deletes it.
    WWW* download = CreatePlatformWWW("http://127.0.0.1:1/x", reinterpret_cast<const uint8_t*>("b"), 1,
                                      {{"X-Bad", "a\nb"}});
    download->Retain();
    ASSERT_TRUE(download->IsDone());
    std::thread finalizer([download] { download->Release(); });
    finalizer.join();
    EXPECT_EQ(before + 1, GetLiveWWWCount()) << "not deleted off the main thread";
    PumpWebDownloads();
    EXPECT_EQ(before, GetLiveWWWCount());
}
