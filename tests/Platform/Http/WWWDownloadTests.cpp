// Downloads over the curl layer against the loopback test server: what the
// server receives, what the download reports while it runs and after it
// ends, and how credentials in URLs are handled.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "HttpTestServer.h"
#include "Platform/Http/CurlHttpTransport.h"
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

TEST_F(WWWDownload, UnreachableAndRefusedSchemesFailWithTheLayersText)
{
    WWW* download = Start("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/file");
    ASSERT_TRUE(Finish(download));
    ASSERT_NE(nullptr, download->GetError());
    EXPECT_EQ(0.0f, download->GetUploadProgress());
    EXPECT_TRUE(server.Requests().empty());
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
