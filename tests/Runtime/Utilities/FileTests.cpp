/*
 * Runs the file layer against real files, folders, links, pipes and devices in a scratch folder.
 * The fixture makes that folder the base for relative paths and records each log message, so tests
 * check both the result of a call and whether it reported anything. They cover the positioned File
 * handle, whole-file reads and writes, the bounded reader for regular files, listing, recursive
 * deletion and locks. The base folder and the bundle path are process-wide state, so whoever
 * changes them puts them back.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "tests/Support/TestWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Needs no lock, since these tests make their file calls on a single thread. Tests with several
// phases clear it between them, so that the count belongs to one step.
std::vector<std::string> s_Messages;

void RecordMessage(const std::string& message, const std::string&, int)
{
    s_Messages.push_back(message);
}

// A fresh folder per test, with every log message captured; the base folder
// is pointed at the temporary folder so relative paths land there too.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeScratchFolder("nivex-file");
        ASSERT_FALSE(m_Folder.empty());
        m_SavedBase = GetBaseDirectory();
        // The old base was saved just above; setting the new one first would lose it and leave
        // later tests resolving paths in a deleted folder.
        SetBaseDirectory(m_Folder);
        s_Messages.clear();
        SetManagedLogCallback(RecordMessage, true);
    }

    void TearDown() override
    {
        // The callback goes first, so nothing logged during the clean-up lands in s_Messages, and
        // the base is restored before the folder it points at disappears.
        SetManagedLogCallback(nullptr, false);
        SetBaseDirectory(m_SavedBase);
        DeleteFileOrFolderRecursive(m_Folder);
    }

    std::string Path(const std::string& name) const { return PathJoin(m_Folder, name); }

    // Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, so the
    // calling test still runs on, marked as failed.
    void WriteText(const std::string& name, const std::string& text) const
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), Path(name)));
    }

    // Uses EXPECT_TRUE because a fatal assertion cannot be used in a function that returns a
    // value; after a failed read the caller compares whatever text came back.
    std::string ReadText(const std::string& name) const
    {
        std::string text;
        EXPECT_TRUE(ReadStringFromFile(text, Path(name)));
        return text;
    }

    std::string m_Folder;
    std::string m_SavedBase;
};

TEST_F(FileTest, PositionedWritesAndReadsMeetAtTheRightBytes)
{
    File file;
    ASSERT_TRUE(file.Open(Path("data"), kFileModeWrite));
    EXPECT_TRUE(file.Write("0123456789", 10));
    EXPECT_TRUE(file.WriteAt(2, "ab", 2));
    // A positioned write moves the position to the end of its own bytes, 2 + 2 = 4, and does not
    // return to 10 where the first write stopped.
    EXPECT_EQ(4, file.GetPosition());
    file.Close();
    EXPECT_EQ("", file.GetPath());

    ASSERT_TRUE(file.Open(Path("data"), kFileModeReadWrite));
    char buffer[16] = {};
    EXPECT_EQ(3u, file.Read(1, buffer, 3));
    EXPECT_EQ("1ab", std::string(buffer, 3));
    EXPECT_EQ(4, file.GetPosition());

    // Writing straight after reading, then reading straight after writing,
    // with no explicit seek between: each must land where the position says.
    EXPECT_TRUE(file.Write("XY", 2));
    EXPECT_EQ(3u, file.Read(6, buffer, 3));
    EXPECT_EQ("678", std::string(buffer, 3));
    EXPECT_TRUE(file.WriteAt(9, "Z", 1));
    // Offset 10 is exactly the file's length. Reading there gives no bytes and, as the empty
    // message list at the end shows, is not treated as an error.
    EXPECT_EQ(0u, file.Read(10, buffer, 4));

    // A read across the end answers the bytes that exist.
    EXPECT_EQ(2u, file.Read(8, buffer, 8));
    EXPECT_EQ("8Z", std::string(buffer, 2));
    file.Close();

    // The first part left 01ab456789. XY went in at position 4 over 45, and Z at 9 over the last
    // digit, so the length stayed 10.
    EXPECT_EQ("01abXY678Z", ReadText("data"));
    EXPECT_TRUE(s_Messages.empty());
}

TEST_F(FileTest, AppendStartsAtTheEndAndWriteTruncates)
{
    WriteText("log", "abc");
    File file;
    ASSERT_TRUE(file.Open(Path("log"), kFileModeAppend));
    EXPECT_EQ(3, file.GetPosition());
    EXPECT_TRUE(file.Write("de", 2));
    EXPECT_EQ(5, file.GetPosition());
    file.Close();
    EXPECT_EQ("abcde", ReadText("log"));

    // Nothing is written before the close, so the length of 0 below comes from opening alone.
    ASSERT_TRUE(file.Open(Path("log"), kFileModeWrite));
    file.Close();
    EXPECT_EQ(0, GetFileLength(Path("log")));
}

TEST_F(FileTest, DestroyingAnOpenFileKeepsItsWrites)
{
    {
        // The inner scope destroys the handle before the file is read back, so buffered bytes must
        // have reached the file by then.
        File file;
        ASSERT_TRUE(file.Open(Path("unclosed"), kFileModeWrite));
        EXPECT_TRUE(file.Write("kept", 4));
    }
    EXPECT_EQ("kept", ReadText("unclosed"));
}

TEST_F(FileTest, FailedOpenReportsThePathUnlessSilent)
{
    // The parent folder does not exist either, so even a mode that creates files could not succeed
    // here.
    const std::string missing = Path("missing/file");
    File file;
    EXPECT_FALSE(file.Open(missing, kFileModeRead));
    ASSERT_EQ(1u, s_Messages.size());
    EXPECT_EQ("Failed to open file at path: " + missing, s_Messages[0]);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ("", file.GetPath());

    s_Messages.clear();
    EXPECT_FALSE(file.Open(missing, kFileModeReadWrite, kFileFlagSilent));
    EXPECT_FALSE(file.Open(missing, 7, kFileFlagSilent));
    EXPECT_TRUE(s_Messages.empty());
}

TEST_F(FileTest, SilentRetryingOpenTriesFiveTimesQuietly)
{
    File file;
    // The pauses add up to 4 * 0.2 = 0.8 s; the bound of 0.7 leaves a tenth of a second for clock
    // differences.
    double start = SecondsSinceStartup();
    EXPECT_FALSE(file.Open(Path("never-there"), kFileModeRead, kFileFlagSilent | kFileFlagRetry));
    // Four pauses of 0.2 s lie between five attempts; only the lower bound is
    // checked, a loaded machine may take longer.
    EXPECT_GE(SecondsSinceStartup() - start, 0.7);
    EXPECT_TRUE(s_Messages.empty());
}

TEST_F(FileTest, OperationsOnAClosedFileReportAndFail)
{
    File file;
    char buffer[4];
    EXPECT_EQ(0u, file.Read(0, buffer, 4));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_FALSE(file.Lock(LOCK_EX, false));
    EXPECT_TRUE(file.Close());
    // Five calls but three messages: Lock fails without reporting, and closing a file that is not
    // open counts as success.
    const std::vector<std::string> expected = {"Reading failed because the file was not opened",
                                               "Writing failed because the file was not opened",
                                               "Writing failed because the file was not opened"};
    EXPECT_EQ(expected, s_Messages);
}

TEST_F(FileTest, FailedSeekLeavesPositionUnknownUntilTheNextSeek)
{
    WriteText("data", "abcdef");
    File file;
    ASSERT_TRUE(file.Open(Path("data"), kFileModeRead));
    char buffer[4] = {};
    // The negative offset makes the seek fail before anything is read, and -1 then marks the
    // position as unknown.
    EXPECT_EQ(0u, file.Read(-5, buffer, 2));
    EXPECT_EQ(-1, file.GetPosition());
    ASSERT_EQ(1u, s_Messages.size());
    EXPECT_EQ("Seeking in file " + Path("data"), s_Messages[0]);

    // A read at an absolute offset seeks afresh, so the handle recovers without being reopened.
    EXPECT_EQ(2u, file.Read(0, buffer, 2));
    EXPECT_EQ("ab", std::string(buffer, 2));
    EXPECT_EQ(2, file.GetPosition());
    file.Close();
}

TEST_F(FileTest, ReadingAFolderReportsAReadError)
{
    ASSERT_TRUE(CreateDirectory(Path("folder")));
    File file;
    // Linux lets a folder be opened for reading and refuses only the read itself, so the error
    // appears one step later than for a missing file.
    ASSERT_TRUE(file.Open(Path("folder"), kFileModeRead));
    char buffer[4];
    EXPECT_EQ(0u, file.Read(0, buffer, 4));
    EXPECT_EQ(-1, file.GetPosition());
    ASSERT_EQ(1u, s_Messages.size());
    EXPECT_EQ("Reading from file " + Path("folder"), s_Messages[0]);
    file.Close();
}

TEST_F(FileTest, RelativePathsResolveAgainstTheBaseFolder)
{
    struct Case
    {
        std::string path;
        bool absolute;
        std::string resolved;
    };
    // The empty path counts as relative and gives the base folder itself, without a trailing
    // slash.
    const Case cases[] = {
        {"/abs/x", true, "/abs/x"},
        {"rel/x", false, m_Folder + "/rel/x"},
        {"", false, m_Folder},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.absolute, IsAbsolutePath(c.path)) << c.path;
        EXPECT_EQ(c.resolved, ResolvePath(c.path)) << c.path;
    }

    EXPECT_TRUE(WriteBytesToFile("rel", 3, "relative.txt"));
    // Checked through the absolute path: writing and reading by the relative name alone would also
    // agree if both used the working directory.
    EXPECT_TRUE(FileExists(Path("relative.txt")));
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(text, "relative.txt"));
    EXPECT_EQ("rel", text);
}

TEST_F(FileTest, IgnoredFileNames)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    // Each rule is tried on both sides of its edge. CVS must be the whole name, in either case, so
    // cvsx is kept. The ending .tmp needs its dot and nothing after it, so tmp and a.tmpl are
    // kept. A tilde counts only at the end. The empty name is ignored.
    const Case cases[] = {
        {"", true},          {".DS_Store", true},   {"CVS", true},      {"cvs", true},
        {"backup~", true},   {"x.TMP", true},       {".tmp", true},     {"tmp", false},
        {"cvsx", false},     {"a.tmpl", false},     {"file.txt", false}, {"~x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ignored, IsIgnoredFileName(c.name, strlen(c.name))) << '"' << c.name << '"';
}

TEST_F(FileTest, ListDirectorySkipsIgnoredNamesAndKeepsThePathAsGiven)
{
    const char* names[] = {"CVS", ".DS_Store", "backup~", "x.TMP", "tmp", "a.txt"};
    for (const char* name : names)
        WriteText(name, "x");
    ASSERT_TRUE(CreateDirectory(Path("sub")));
    WriteText("sub/inner", "x");

    std::set<std::string> listed;
    EXPECT_TRUE(ListDirectory(m_Folder, listed));
    // Of the six files four are ignored, which leaves two and the folder sub. Its content,
    // sub/inner, is absent because a listing goes only one level deep.
    EXPECT_EQ((std::set<std::string>{Path("a.txt"), Path("sub"), Path("tmp")}), listed);

    // A relative folder is listed through the base folder but named as given.
    listed.clear();
    EXPECT_TRUE(ListDirectory("sub", listed));
    EXPECT_EQ(std::set<std::string>{"sub/inner"}, listed);

    EXPECT_FALSE(ListDirectory(Path("missing"), listed));
    EXPECT_FALSE(ListDirectory(Path("a.txt"), listed));
}

TEST_F(FileTest, ExistenceAndLength)
{
    WriteText("five", "12345");
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    struct Case
    {
        std::string name;
        bool file;
        bool folder;
        int64_t length;
    };
    // A folder and a missing path both have length 0, so a length of 0 does not prove that an
    // empty file exists.
    const Case cases[] = {
        {"five", true, false, 5},
        {"dir", false, true, 0},
        {"missing", false, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.file, FileExists(Path(c.name))) << c.name;
        EXPECT_EQ(c.folder, DirectoryExists(Path(c.name))) << c.name;
        EXPECT_EQ(c.length, GetFileLength(Path(c.name))) << c.name;
    }
}

TEST_F(FileTest, LengthOfAFileBeyondTwoGigabytes)
{
    // A sparse file: the size is set without writing the bytes.
    const int64_t length = 3LL * 1024 * 1024 * 1024 + 7;
    // The length is 3221225479, above the 2147483647 that a signed 32-bit number can hold, so any
    // step that narrows it would give a wrong answer.
    int descriptor = open(Path("large").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    int truncated = ftruncate(descriptor, static_cast<off_t>(length));
    close(descriptor);
    if (truncated != 0)
        GTEST_SKIP() << "the temporary folder cannot hold a file that large";
    EXPECT_EQ(length, GetFileLength(Path("large")));

    File file;
    ASSERT_TRUE(file.Open(Path("large"), kFileModeReadWrite));
    // The three bytes end exactly at the file's length, so the file does not grow, and both the
    // write and the read below must seek past 2 GiB.
    EXPECT_TRUE(file.WriteAt(length - 3, "end", 3));
    char buffer[3] = {};
    EXPECT_EQ(3u, file.Read(length - 3, buffer, 3));
    EXPECT_EQ("end", std::string(buffer, 3));
    file.Close();
}

TEST_F(FileTest, WholeFileReads)
{
    // The explicit count of 5 keeps the zero byte and what follows; built from the literal alone,
    // the string would end after the first letter.
    const std::string binary("a\0b\xff\n", 5);
    WriteText("binary", binary);
    EXPECT_EQ(binary, ReadText("binary"));
    WriteText("empty", "");
    EXPECT_EQ("", ReadText("empty"));

    // Filled beforehand to show that a failed read empties the string and does not leave old text
    // to be mistaken for the file's.
    std::string text = "stale";
    EXPECT_FALSE(ReadStringFromFile(text, Path("missing")));
    EXPECT_EQ("", text);
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    text = "stale";
    EXPECT_FALSE(ReadStringFromFile(text, Path("dir")));
    EXPECT_EQ("", text);

    char buffer[8] = {};
    // The count must be available in full: 5 and 2 of the five bytes succeed, 6 fails. A refusal
    // here logs nothing.
    EXPECT_TRUE(ReadFromFile(Path("binary"), buffer, 5));
    EXPECT_EQ(binary, std::string(buffer, 5));
    EXPECT_TRUE(ReadFromFile(Path("binary"), buffer, 2));
    EXPECT_FALSE(ReadFromFile(Path("binary"), buffer, 6));
    EXPECT_FALSE(ReadFromFile(Path("missing"), buffer, 1));
    EXPECT_TRUE(s_Messages.empty());
}

// Whatever is at the name, the reader answers at once with a true reason:
// a FIFO with no writer, a device that never ends, a folder, a link loop,
// a sparse file beyond its bound (refused unread: the test's own address
// space would not hold it).
TEST_F(FileTest, RegularFileReaderRefusesWhatItCannotReadWhole)
{
    // The text is 12 bytes long, so the bounds 12 and 11 in the table lie on either side of the
    // limit: equal is accepted, one less is refused.
    WriteText("small", "twelve bytes");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // Reached through a link, which shows that the reader judges what the link leads to and not
    // the link itself.
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    // This link names itself, so following it can never arrive at a file.
    ASSERT_EQ(symlink(Path("loop").c_str(), Path("loop").c_str()), 0);
    ASSERT_TRUE(CreateDirectory(Path("dir")));
    const int sparse = open(Path("sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(sparse, 0);
    // The size is 6442450944 bytes, far over the bound of 1048576 in its row, yet takes almost no
    // disk space.
    ASSERT_EQ(ftruncate(sparse, off_t(6) << 30), 0);
    close(sparse);
    // A single name of 5000 characters is more than Linux file systems accept, so the open fails
    // whatever the folder holds.
    const std::string tooLong = Path(std::string(5000, 'n'));

    struct Row
    {
        std::string path;
        uint64_t bound;
        RegularFileReader::Failure failure;
        std::string reason;
    };
    // A path that runs through a plain file counts as missing, just like an absent name, though
    // the reason text differs. A link loop or an overlong name is a failure to open instead.
    const Row rows[] = {
        {Path("small"), 12, RegularFileReader::kNoFailure, ""},
        {Path("small"), 11, RegularFileReader::kTooLarge, "it is larger than 11 bytes"},
        {Path("sparse"), uint64_t(1) << 20, RegularFileReader::kTooLarge, "it is larger than 1048576 bytes"},
        {Path("fifo"), 0, RegularFileReader::kNotRegular, "it is a FIFO, not a regular file"},
        {Path("zero"), 0, RegularFileReader::kNotRegular, "it is a character device, not a regular file"},
        {Path("dir"), 0, RegularFileReader::kNotRegular, "it is a folder, not a regular file"},
        {Path("loop"), 0, RegularFileReader::kCannotOpen, "Too many levels of symbolic links"},
        {tooLong, 0, RegularFileReader::kCannotOpen, "File name too long"},
        {Path("missing"), 0, RegularFileReader::kMissing, "No such file or directory"},
        {PathJoin(Path("small"), "inside"), 0, RegularFileReader::kMissing, "Not a directory"},
    };
    for (const Row& row : rows)
    {
        std::string bytes = "stale", reason;
        const bool read = ReadRegularFile(row.path, row.bound, bytes, reason);
        EXPECT_EQ(read, row.failure == RegularFileReader::kNoFailure) << row.path;
        EXPECT_EQ(reason, row.reason) << row.path;
        EXPECT_EQ(bytes, read ? "twelve bytes" : "") << row.path;
        // The same row goes through the reader directly as well, because ReadRegularFile passes
        // back only the reason text and not the kind of failure.
        RegularFileReader reader;
        reader.Open(row.path, row.bound);
        EXPECT_EQ(reader.GetFailure(), row.failure) << row.path;
    }
    EXPECT_TRUE(s_Messages.empty());
}

// Unreadable to its reader: mode 000, read by another user than the
// owner (root reads through any mode, so as root the read is made in a
// child that has become nobody).
TEST_F(FileTest, RegularFileReaderSaysPermissionDenied)
{
    WriteText("closed", "text");
    ASSERT_EQ(chmod(Path("closed").c_str(), 0), 0);
    // The child sends its reason back through this pipe. Only the child gives up its user, so the
    // parent keeps the rights it needs to remove the scratch folder.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group is changed first: once the user is no longer root, the process may not change
        // its group any more. Exit code 2 tells the parent that the switch failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        std::string bytes, reason;
        ReadRegularFile(Path("closed"), 0, bytes, reason);
        const ssize_t written = write(answer[1], reason.data(), reason.size());
        // Leaves with _exit so that the copied test runner neither goes on with the tests nor runs
        // exit handlers or flushes buffers inherited from the parent. Code 3 means the reason was
        // not written in full.
        _exit(written == ssize_t(reason.size()) ? 0 : 3);
    }
    // While the parent keeps its own copy of the write end open, the read below would wait for
    // ever if the child died without writing.
    close(answer[1]);
    char buffer[128];
    const ssize_t got = read(answer[0], buffer, sizeof buffer);
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked before the text, so that a child that could not switch user or write shows its
    // status and not just a wrong reason.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::string(buffer, got > 0 ? size_t(got) : 0), "Permission denied");
}

// Pieces read across the whole file, the last one short.
TEST_F(FileTest, RegularFileReaderReadsInPieces)
{
    WriteText("text", "abcdefg");
    RegularFileReader reader;
    ASSERT_TRUE(reader.Open(Path("text")));
    EXPECT_EQ(reader.GetSize(), 7u);
    char buffer[4];
    // Seven bytes through a buffer of four come as 4, then 3, then 0, where 0 marks the end.
    EXPECT_EQ(reader.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(reader.Read(buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "efg");
    EXPECT_EQ(reader.Read(buffer, 4), 0);
    std::string whole;
    // The pieces above have already reached the end, so ReadAll has to begin at the start of the
    // file again to return all seven bytes.
    EXPECT_TRUE(reader.ReadAll(whole));
    EXPECT_EQ(whole, "abcdefg");
}

// A write that cannot be made says why, at once: a named pipe without a
// reader once held the writer in its open for ever.
TEST_F(FileTest, WriteBytesToFileThatCannotBeMadeSaysWhy)
{
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(CreateDirectory(Path("folder")));
    const struct
    {
        const char* name;
        const char* reason;
    } rows[] = {
        {"no/such/file", "No such file or directory"},
        {"fifo", "no program reads this pipe (start the one that reads it first)"},
        {"folder", "Is a directory"},
    };
    for (const auto& row : rows)
    {
        // Cleared for each row, so the count of one below belongs to this write alone.
        s_Messages.clear();
        EXPECT_FALSE(WriteBytesToFile("x", 1, Path(row.name))) << row.name;
        ASSERT_EQ(1u, s_Messages.size()) << row.name;
        EXPECT_EQ("Failed to open file at path: " + Path(row.name) + ": " + row.reason, s_Messages[0]);
    }
    // /dev/full takes no byte: the write says so.
    s_Messages.clear();
    // Opening this device works and only the writing fails, hence a different message from the
    // rows above.
    EXPECT_FALSE(WriteBytesToFile("x", 1, "/dev/full"));
    ASSERT_EQ(1u, s_Messages.size());
    EXPECT_EQ("Writing to file /dev/full failed: No space left on device", s_Messages[0]);
}

TEST_F(FileTest, CreateDirectory)
{
    WriteText("plain", "x");
    // Only the last folder of a path is made: a plain file in its place or an absent parent is a
    // failure, while a folder already there is a success.
    EXPECT_FALSE(CreateDirectory(Path("plain")));
    EXPECT_TRUE(CreateDirectory(Path("made")));
    EXPECT_TRUE(DirectoryExists(Path("made")));
    EXPECT_TRUE(CreateDirectory(Path("made")));
    EXPECT_FALSE(CreateDirectory(Path("absent/child")));

    struct stat info;
    ASSERT_EQ(0, stat(Path("made").c_str(), &info));
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 077, for example, turns the expected 0755 into 0700.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0755 & ~mask, info.st_mode & 0777);
}

TEST_F(FileTest, RecursiveDeleteRemovesATreeButNotWhatALinkPointsTo)
{
    ASSERT_TRUE(CreateDirectory(Path("outside")));
    WriteText("outside/keep", "keep");
    ASSERT_TRUE(CreateDirectory(Path("tree")));
    ASSERT_TRUE(CreateDirectory(Path("tree/a")));
    ASSERT_TRUE(CreateDirectory(Path("tree/a/b")));
    WriteText("tree/top", "x");
    WriteText("tree/a/b/deep", "x");
    WriteText("tree/a/.hidden", "x");
    // The link must be removed as a link. If the delete went through it, outside/keep would be
    // gone as well.
    ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("tree/a/link").c_str()));

    EXPECT_EQ(0, DeleteFileOrFolderRecursive(Path("tree")));
    EXPECT_FALSE(DirectoryExists(Path("tree")));
    EXPECT_EQ("keep", ReadText("outside/keep"));

    // This function answers 0 for success and something else for a path that is not there, whereas
    // DeleteFileOrFolder below answers true for success. That one also takes a relative path and
    // removes a folder that still holds a file.
    EXPECT_NE(0, DeleteFileOrFolderRecursive(Path("tree")));
    EXPECT_TRUE(DeleteFileOrFolder("outside"));
    EXPECT_FALSE(DirectoryExists(Path("outside")));
    EXPECT_FALSE(DeleteFileOrFolder("outside"));
}

TEST_F(FileTest, LockedWhileAnotherHandleHoldsTheLock)
{
    ASSERT_TRUE(CreateDirectory(Path("cache")));
    ASSERT_TRUE(CreateDirectory(Path("cache/entry")));
    WriteText("cache/entry/data", "x");
    WriteText("cache/other", "x");
    EXPECT_FALSE(IsFileOrFolderLocked(Path("cache/entry/data")));
    EXPECT_FALSE(IsFileOrFolderLocked(Path("cache")));

    File holder;
    ASSERT_TRUE(holder.Open(Path("cache/entry/data"), kFileModeRead));
    // Such a lock belongs to the open handle and not to the process, so other handles opened by
    // this same test run into it.
    ASSERT_TRUE(holder.Lock(LOCK_EX, false));
    EXPECT_TRUE(IsFileOrFolderLocked(Path("cache/entry/data")));
    // A folder counts as locked when a file anywhere below it is, here two levels down, while the
    // unlocked neighbour is unaffected.
    EXPECT_TRUE(IsFileOrFolderLocked(Path("cache")));
    EXPECT_FALSE(IsFileOrFolderLocked(Path("cache/other")));

    // A second exclusive lock through another handle is refused without waiting.
    File second;
    ASSERT_TRUE(second.Open(Path("cache/entry/data"), kFileModeRead));
    EXPECT_FALSE(second.Lock(LOCK_EX, false));
    second.Close();

    EXPECT_TRUE(holder.Lock(LOCK_UN, false));
    EXPECT_FALSE(IsFileOrFolderLocked(Path("cache")));
    holder.Close();

    // A path that does not exist is simply not locked, with no separate sign of the difference.
    EXPECT_FALSE(IsFileOrFolderLocked(Path("missing")));
}

TEST_F(FileTest, LockSearchDoesNotFollowLinksOutOfTheFolder)
{
    ASSERT_TRUE(CreateDirectory(Path("elsewhere")));
    WriteText("elsewhere/held", "x");
    ASSERT_TRUE(CreateDirectory(Path("cache")));
    ASSERT_EQ(0, symlink(Path("elsewhere").c_str(), Path("cache/link").c_str()));
    // A link back to its own folder must not send the search round forever.
    ASSERT_EQ(0, symlink(Path("cache").c_str(), Path("cache/loop").c_str()));

    File holder;
    ASSERT_TRUE(holder.Open(Path("elsewhere/held"), kFileModeRead));
    ASSERT_TRUE(holder.Lock(LOCK_EX, false));
    // The file behind the link really is locked, so the answer would be true if the search had
    // followed it.
    EXPECT_FALSE(IsFileOrFolderLocked(Path("cache")));
    holder.Close();
}

TEST_F(FileTest, ApplicationBundlePathIsTheExecutablesFolder)
{
    const std::string bundle = GetApplicationBundlePath();
    EXPECT_TRUE(IsAbsolutePath(bundle));
    // Relies on the test program being called test_Utilities; built under another name, it fails
    // here.
    EXPECT_TRUE(FileExists(PathJoin(bundle, "test_Utilities")));

    SetApplicationBundlePath("/some/app");
    EXPECT_EQ("/some/app", GetApplicationBundlePath());
    // Puts the real path back, since the override lasts for the whole process and would reach
    // later tests.
    SetApplicationBundlePath(bundle);
}
} // namespace

TEST_F(FileTest, CreateDirectoryRecursiveMakesEveryMissingFolderAndFailsUnderAFile)
{
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c")));
    EXPECT_TRUE(DirectoryExists(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c"))) << "an existing folder";
    WriteText("file", "x");
    // The failure comes at the first step below the plain file, so neither d nor e is made.
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file/d/e")));
    EXPECT_FALSE(DirectoryExists(Path("file/d")));
    // Refused here, although ResolvePath turns an empty path into the base folder.
    EXPECT_FALSE(CreateDirectoryRecursive(""));
}

TEST(MakeAbsolutePathTest, JoinsTheWorkingDirectoryAndTidiesTheSteps)
{
    char buffer[4096];
    // The expected paths build on the process's working directory and not on the base folder that
    // the fixture above sets.
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    const std::string cwd = buffer;
    // The steps are worked out on the text, and none of these folders is created first. In the
    // third row b is dropped by the step up after it and the space is kept. In /x/../../y the
    // second step up is already at the root and has no effect, which gives /y.
    const struct
    {
        const char* path;
        std::string expected;
    } cases[] = {
        {"Data", PathJoin(cwd, "Data")},
        {"./Data/", PathJoin(cwd, "Data")},
        {"a/./b/../game data", PathJoin(cwd, "a/game data")},
        {"", cwd},
        {".", cwd},
        {"/x//y/./z/", "/x/y/z"},
        {"/x/../../y", "/y"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.path), c.expected) << c.path;
}
