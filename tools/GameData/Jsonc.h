#pragma once
// Reads the content's description files: JSON with // and /* */ comments.
// Object members keep the order they are written in.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
// Reads and parses the file at path, naming it name in messages.
bool ReadJsoncFile(const std::string& path, const std::string& name, Description& out,
                   std::vector<std::string>& errors);
