#pragma once
// Reads a data file back: every stored object parsed by its class's type
// tree into values. Script components are parsed with their script's
// fields when the data folder (its "mainData" scripts and its Managed
// assemblies, already loaded) is given.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class MonoManager;

struct StoredObject
{
    int32_t localID;
    int16_t classID;
    std::vector<uint8_t> bytes;
};

// The file's objects in table order and its external file names; false
// with the reason when it is no readable data file.
bool ReadStoredObjects(const std::string& path, std::vector<StoredObject>& objects, std::vector<std::string>& externals,
                       std::string& error);

// {"file", "externals", "objects": [{"id", "class", "fields"} ...]}; an object
// whose bytes do not parse gets "error" in place of "fields". A script
// component shows its "script" class and "assembly" and its script's fields
// among its own; when those cannot be read (no data folder given, a script
// class the folder's assemblies lack, bytes of another version of the
// class) it shows their count as "scriptBytes" and why in
// "scriptFieldsNotShown", and with a data folder given, unshown gets a line
// for it. dataFolder is absolute, or empty.
nlohmann::ordered_json DumpDataFile(const std::string& path, const std::string& dataFolder, MonoManager* manager,
                                    std::string& error, std::vector<std::string>* unshown = nullptr);

// Whether the bytes parse by the class's tree and write back byte for byte;
// false with the reason. Of a script component the component's own fields
// are checked; its script's follow unparsed.
bool RoundTripsThroughValues(const StoredObject& object, std::string& error);
