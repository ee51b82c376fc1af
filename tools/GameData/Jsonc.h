#pragma once
// Reads the content's description files: JSON with // and /* */ comments.
// Object members keep the order they are written in.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Utilities/File.h"

typedef nlohmann::ordered_json Description;

// How deep lists and objects may nest in a description, and in a value its
// templates make of it: far past any layout, well within the stack of every
// step that walks a value by recursion.
const int kMaximumDescriptionDepth = 200;
// "lists and objects nest deeper than 200 (...)".
std::string DepthFault();
// How deep the lists and objects of value nest (0 for a number or a text).
size_t DescriptionDepth(const Description& value);

// Parses text; on a syntax fault appends "NAME:LINE:COLUMN: message" to
// errors and returns false; for a key given twice or lists and objects
// nested too deep, "NAME: KEY.KEY: message".
bool ParseJsonc(const std::string& text, const std::string& name, Description& out, std::vector<std::string>& errors);
// The largest content file the builder reads (a description, a shader, a
// text table, an SVG): the game's largest is 52 KB, and 64 MiB, a thousand
// times that, is no file anyone writes by hand or tool; a larger one is
// refused unread, before it takes the machine's memory.
const uint64_t kMaxContentFileBytes = uint64_t(64) << 20;
// A content file's text, read as RegularFileReader reads (a FIFO or a
// device at the name refused at once) up to kMaxContentFileBytes; false
// with the reason ("it is larger than 67108864 bytes", "Permission
// denied", …).
inline bool ReadContentFile(const std::string& path, std::string& text, std::string& reason)
{
    return ReadRegularFile(path, kMaxContentFileBytes, text, reason);
}
// Reads and parses the file at path, naming it name in messages.
bool ReadJsoncFile(const std::string& path, const std::string& name, Description& out,
                   std::vector<std::string>& errors);
