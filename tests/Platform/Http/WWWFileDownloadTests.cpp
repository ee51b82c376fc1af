// Downloads of file: URLs, read by the download layer itself: a regular file
// arrives whole, and every file that cannot be read whole (missing, a
// folder, a FIFO, a device, too large, unreadable) ends the download at once
// with an error naming it and the reason, without blocking.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "HttpTestServer.h"
#include "Runtime/Misc/FileUrlTransport.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Fixture that gives each test its own scratch folder and keeps hold of every download it starts.
// Tests write files with Write, begin a download with Start, and read the outcome through Data and
// Error, so a download has to stay usable until TearDown.
class WWWFileDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeScratchFolder("nivex-file-urls");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // Gives back the one reference Start took for each download, then pumps once before the
        // folder is deleted.
        for (WWW* download : downloads)
            download->Release();
        PumpWebDownloads();
        DeleteFileOrFolderRecursive(folder);
    }
    WWW* Start(const std::string& url)
    {
        WWW* download = CreatePlatformWWW(url.c_str(), nullptr, -1, std::map<std::string, std::string>());
        // Paired with the Release in TearDown; the raw pointer is used by the assertions long
        // after Start returns.
        download->Retain();
        downloads.push_back(download);
        return download;
    }
    static std::string Data(WWW* download)
    {
        // Built from pointer and length, because a zero byte in the content would end a plain C
        // string early.
        return std::string(reinterpret_cast<const char*>(download->GetData()), download->GetSize());
    }
    static std::string Error(WWW* download)
    {
        // A std::string cannot be made from a null pointer, so success reads as "(none)" in
        // comparisons and failure messages.
        return download->GetError() != nullptr ? download->GetError() : "(none)";
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a download can start.
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }

    std::string folder;
    std::vector<WWW*> downloads;
};
} // namespace

TEST_F(WWWFileDownload, ARegularFileArrivesWholeUnderEveryFormOfItsURL)
{
    // Three full chunks and a remainder of 17 bytes, so the last read is a partial one.
    std::string bytes(3 * FileUrlTransport::kChunkSize + 17, 'f');
    bytes[0] = 0; // a zero byte, and more than one chunk
    Write("a b.bin", bytes);
    Write("empty", "");
    // Covers an empty host with an escaped space, an upper-case scheme with localhost, a raw space
    // and a dropped query and fragment, and a URL without the two slashes.
    const std::string urls[] = {"file://" + folder + "/a%20b.bin",
                                "FILE://localhost" + folder + "/a b.bin?x#y",
                                "file:" + folder + "/a%20b.bin"};
    for (const std::string& url : urls)
    {
        WWW* download = Start(url);
        ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); })) << url;
        EXPECT_EQ(nullptr, download->GetError()) << url << ": " << Error(download);
        // Compared as a bool so that a mismatch does not print the whole binary content.
        EXPECT_TRUE(Data(download) == bytes) << url;
        EXPECT_FLOAT_EQ(1.0f, download->GetProgress()) << url;
        EXPECT_EQ(1.0f, download->GetUploadProgress()) << url;
        EXPECT_EQ(url, download->GetUrl());
    }
    WWW* empty = Start("file://" + folder + "/empty");
    ASSERT_TRUE(PumpDownloadsUntil([empty] { return empty->IsDone(); }));
    EXPECT_EQ(nullptr, empty->GetError()) << Error(empty);
    EXPECT_EQ(0u, empty->GetSize());
}

TEST_F(WWWFileDownload, AFileThatCannotBeReadWholeEndsAtOnceWithItsNameAndTheReason)
{
    // With no writer, a plain blocking open of this FIFO for reading would wait forever.
    ASSERT_EQ(0, mkfifo((folder + "/fifo").c_str(), 0600));
    // Reading the target would never reach an end. The expected reason names the device, so the
    // link is followed before the type is judged.
    ASSERT_EQ(0, symlink("/dev/zero", (folder + "/zero").c_str()));
    ASSERT_EQ(0, mkdir((folder + "/folder").c_str(), 0700));
    // A link to itself, which cannot be resolved.
    ASSERT_EQ(0, symlink((folder + "/loop").c_str(), (folder + "/loop").c_str()));
    // Sparse: larger than a script's byte array without taking the disk.
    const int sparse = open((folder + "/huge").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(sparse, 0);
    // One byte over the limit. The cast comes first so that the addition is done in off_t.
    ASSERT_EQ(0, ftruncate(sparse, off_t(FileUrlTransport::kMaxFileBytes) + 1));
    close(sparse);
    struct Case
    {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"missing.png", "No such file or directory"},  {"fifo", "it is a FIFO, not a regular file"},
        {"zero", "it is a character device, not a regular file"},          {"folder", "it is a folder, not a regular file"},
        {"loop", "Too many levels of symbolic links"}, {"huge", "it is larger than 2147483647 bytes"},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder + "/" + c.name;
        WWW* download = Start("file://" + path);
        EXPECT_TRUE(download->IsDone()) << c.name << ": over without a pump, so nothing can block";
        EXPECT_EQ("The file '" + path + "' cannot be read: " + c.reason + ".", Error(download));
        EXPECT_EQ(0u, download->GetSize()) << c.name;
    }
}

TEST_F(WWWFileDownload, AFileThatShrinksWhileItIsReadEndsWithAnErrorAndKeepsWhatArrived)
{
    const std::string path = folder + "/shrinking";
    // Two pumps' worth, so the download is still unfinished after Start and the file can be cut
    // between passes.
    Write("shrinking", std::string(2 * FileUrlTransport::kBytesPerPump, 'g'));
    WWW* download = Start("file://" + path);
    ASSERT_FALSE(download->IsDone());
    PumpWebDownloads();  // the first pass's share arrives
    // Leaves 5 bytes for the second pass. The error then gives those plus the first share as
    // received, against the size the file had at the start.
    ASSERT_EQ(0, truncate(path.c_str(), FileUrlTransport::kBytesPerPump + 5));
    ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }));
    EXPECT_EQ("The file '" + path + "' cannot be read: it ended after " +
                  std::to_string(FileUrlTransport::kBytesPerPump + 5) + " of its " +
                  std::to_string(2 * FileUrlTransport::kBytesPerPump) + " bytes.",
              Error(download));
    EXPECT_EQ(size_t(FileUrlTransport::kBytesPerPump + 5), download->GetSize());
}

// Root reads every file: run as root, the download is made by a child that
// has become the unprivileged user "nobody" (65534).
TEST_F(WWWFileDownload, AnUnreadableFileSaysPermissionDenied)
{
    Write("locked", "secret");
    ASSERT_EQ(0, chmod((folder + "/locked").c_str(), 0));
    ASSERT_EQ(0, chmod(folder.c_str(), 0755));  // the folder open to all: the file itself refuses
    const std::string expected = "The file '" + folder + "/locked' cannot be read: Permission denied.";
    // Yields a bool instead of asserting, so the forked child can report it as an exit code.
    auto readsAsDenied = [&] {
        WWW* download = Start("file://" + folder + "/locked");
        return download->IsDone() && Error(download) == expected && download->GetSize() == 0;
    };
    if (geteuid() != 0)
    {
        EXPECT_TRUE(readsAsDenied()) << Error(downloads.back());
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        // _exit skips the fixture's TearDown and the test runner's own exit work, which belong to
        // the parent; a normal return would delete the folder from the child.
        _exit(readsAsDenied() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The exit code is only meaningful if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: the child could not drop root; 1: another error than " << expected;
}

TEST_F(WWWFileDownload, AURLThatNamesNoLocalPathIsRefusedByName)
{
    struct Case
    {
        const char* url;
        const char* error;
    };
    // One case each for a foreign host, a path without a leading slash, and an escaped zero byte,
    // which would cut the path short in a C string.
    const Case cases[] = {
        {"file://elsewhere/etc/hostname", "The file URL file://elsewhere/etc/hostname names the host "
                                          "'elsewhere'; file URLs read files of this machine "
                                          "only."},
        {"file:relative/name",
         "The file URL file:relative/name names no absolute path (file:///folder/name)."},
        {"file:///tmp/a%00b", "The file URL file:///tmp/a%00b holds a zero byte (%00) in its path."},
    };
    for (const Case& c : cases)
    {
        WWW* download = Start(c.url);
        EXPECT_TRUE(download->IsDone()) << c.url;
        EXPECT_EQ(c.error, Error(download));
    }
}
