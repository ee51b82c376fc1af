#pragma once
// An object's stored fields as a tree of values, laid over the object's own
// type tree: the bytes its write transfer produces are parsed node by node
// (arrays by their "size", alignment after every node flagged for it),
// changed from JSON, and written back into bytes its read transfer takes.
// The builder sets every field of every class, scripts included, this way,
// and the dump prints the same tree.
//
// References are held as the transfer wrote them: with file-local options
// (m_FileID, m_PathID), in memory copies (instance ID, 0).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class TypeTreeNode;

struct ValueNode
{
    const TypeTreeNode* type = nullptr;
    // A leaf's bytes; for an array of fixed-size leaves (bytes, floats) all
    // its elements' bytes, with elements left empty.
    std::vector<uint8_t> bytes;
    // Fields of a class in type-tree order, or the elements of an array.
    std::vector<ValueNode> children;
};

bool IsLeafType(const TypeTreeNode& type);
// An array node whose elements are fixed-size leaves, kept packed.
bool IsPackedArray(const TypeTreeNode& type);
bool IsReferenceType(const TypeTreeNode& type);

// Parses bytes (one object's, from its start) by the tree; false, with the
// reason in error, when they do not follow it or are left over. Bytes that
// end where a class's optional trailing fields start are whole: the value
// then holds none of them.
bool ParseValues(const TypeTreeNode& root, const uint8_t* data, size_t size, ValueNode& out, std::string& error);
// The same over the start of the bytes; consumed tells how many the tree took.
bool ParseValuePrefix(const TypeTreeNode& root, const uint8_t* data, size_t size, ValueNode& out, size_t& consumed,
                      std::string& error);
// The bytes of a tree, aligned as it was parsed.
void WriteValues(const ValueNode& root, std::vector<uint8_t>& out);
// A value of the node's type with every number zero, strings and arrays empty.
ValueNode DefaultValue(const TypeTreeNode& type);

// The element count of an array value.
size_t ArrayLength(const ValueNode& array);

struct ValueError
{
    // Dotted field path from the node the JSON was applied to ("m_Color.r").
    std::string path;
    std::string message;
    // The reason repeats a fault listed already where its cause is
    // described (a reference to an asset that could not be made).
    bool listed = false;
};

// Turns the text of a reference field into (fileID, pathID) as the bytes hold
// it; false with the reason in error's message (and listed). typeName is the
// field's "PPtr<Class>".
typedef std::function<bool(const std::string& text, const std::string& typeName, int32_t& fileID, int32_t& pathID,
                           ValueError& error)>
    ReferenceResolver;

// Sets the value from JSON: an object names fields (every name must exist), an
// array gives an array's elements or a small value type's fields in order
// ([x, y, z]), numbers, booleans and strings fill leaves and strings, a
// string or null a reference. Faults are appended to errors; the value keeps
// what could be set. className names the owner in "X has no serialized field".
void ApplyJson(ValueNode& value, const nlohmann::ordered_json& json, const ReferenceResolver& resolve,
               const std::string& className, std::vector<ValueError>& errors);

// The JSON of a value: numbers, strings, arrays, objects by field name;
// references as {"m_FileID": f, "m_PathID": p}; packed byte arrays as hex
// text when longer than 64 bytes.
nlohmann::ordered_json ValuesToJson(const ValueNode& value);

// The child field of that name, or null.
ValueNode* FindValue(ValueNode& value, const std::string& name);
