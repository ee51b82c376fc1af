#pragma once
// Opening a file to read only when it is a regular file of a bounded size:
// the open does not block (a FIFO or a device at the name would hang a plain
// open or a read to its end), and the kind and size come from the opened
// file itself, so a name swapped between a check and the open changes
// nothing.

#include <cstdint>
#include <string>

class RegularFileReader
{
public:
    RegularFileReader() = default;
    ~RegularFileReader(); // closes the file
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // False, with the reason ("No such file or directory", "Permission
    // denied", "it is a folder", "it is not a regular file", "it is larger
    // than N bytes"), when the file cannot be read whole.
    bool Open(const std::string& path, uint64_t maxLength, std::string* reason);
    // Reads the next bytes, at most count; 0 at the end of the file, -1 (with
    // the reason) on an error.
    int64_t Read(void* buffer, size_t count, std::string* reason);
    void Close();

    bool IsOpen() const { return m_Descriptor >= 0; }
    // The length the opened file had.
    uint64_t GetLength() const { return m_Length; }

private:
    int m_Descriptor = -1;
    uint64_t m_Length = 0;
};
