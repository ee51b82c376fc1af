#pragma once
// Writing to a file the user names (the sound file, the social record, a
// screenshot): the name may be a named pipe or a device as well as a file,
// and none of them may hold the frame. Every open is non-blocking, so that
// a pipe without a reader is refused at once (a blocking open would wait
// for one for ever) and never becomes the player's terminal; every write
// waits for a pipe's or a device's reader only while the reader takes
// bytes: one that takes none for kStoppedReaderWait has stopped, and the
// writer gives up rather than freeze the game.

#include <chrono>
#include <cstddef>
#include <string>

class UserFileWriter
{
public:
    // A pipe's or a device's write that takes no byte for this long has
    // lost its reader. Two seconds are far more than a live reader ever
    // leaves a pipe full (an encoder starting, a reader on a loaded machine
    // scheduled out); a reader slower than the game but reading is waited
    // for as long as it reads.
    static constexpr std::chrono::milliseconds kStoppedReaderWait{2000};

    // The reason a pipe without a reader is refused with.
    static const char kNoReaderReason[];

    UserFileWriter() = default;
    ~UserFileWriter();
    UserFileWriter(const UserFileWriter&) = delete;
    UserFileWriter& operator=(const UserFileWriter&) = delete;

    // Whether the file named `path` (taken from the folder `folder`, a
    // descriptor or AT_FDCWD) can be written, found without making it or
    // emptying it: an existing file is opened for writing as it will be and
    // closed untouched, a new one needs a folder that lets this user make
    // files in it. A pipe is opened and kept (a reader that met its
    // writer's close would take it for the stream's end). False with the
    // reason (a pipe without a reader: kNoReaderReason).
    bool Check(int folder, const std::string& path, std::string& reason);

    // Opens the file for writing, without blocking. flags: O_CREAT,
    // O_TRUNC, O_APPEND as open takes them. A pipe kept by Check is kept.
    // False with the reason.
    bool Open(int folder, const std::string& path, int flags, std::string& reason);
    // Takes a descriptor opened elsewhere (non-blocking) as the file.
    void Adopt(int descriptor);

    // Writes every byte, across short writes and interruptions, waiting
    // for a slow reader while it reads. False with the reason: the
    // system's own (a reader that left: "Broken pipe"; a full disk), or
    // `stoppedReason` for a reader that took nothing for
    // kStoppedReaderWait.
    bool WriteAll(const void* bytes, size_t size, const std::string& stoppedReason, std::string& reason);

    // A regular file (whose bytes can be written again at a place), not a
    // pipe's or a device's stream. Valid once open.
    bool IsRegularFile() const { return m_Regular; }
    bool IsOpen() const { return m_Descriptor >= 0; }
    int GetDescriptor() const { return m_Descriptor; }
    void Close();

private:
    int m_Descriptor = -1;
    bool m_Regular = false;
};
