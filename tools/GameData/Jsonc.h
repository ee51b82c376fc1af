#pragma once
// Reads the content's description files: JSON with // and /* */ comments.
// Object members keep the order they are written in.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef nlohmann::ordered_json Description;

// Parses text; on a syntax fault appends "NAME:LINE:COLUMN: message" to
// errors and returns false.
bool ParseJsonc(const std::string& text, const std::string& name, Description& out, std::vector<std::string>& errors);
// Reads and parses the file at path, naming it name in messages.
bool ReadJsoncFile(const std::string& path, const std::string& name, Description& out,
                   std::vector<std::string>& errors);
