/*
 * Turns serialized bytes into a tree of values shaped by a type tree, and that tree back into
 * bytes, and reads and writes it as JSON. ValueParser and Write are mirror images and must agree
 * on counts, packing and padding; JsonApplier edits a parsed or default tree in place, and
 * ValuesToJson shows one. Each value points at its type-tree node and does not own it, so the type
 * tree must outlive the values. IsPackedArray decides whether an array's elements live in bytes or
 * in children, and the code that touches arrays follows it.
 */
#include "tools/GameData/TypeTreeValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/FloatText.h"
#include "tools/GameData/NearestPath.h"

namespace
{
// How a leaf's bytes are to be read. The width is not part of the kind; it comes from the node's
// m_ByteSize or from the bytes held.
enum class LeafKind
{
    // A type name KindOf does not know: ApplyLeaf refuses to set it and LeafJson shows it as hex.
    kRaw,
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
    kDouble,
};

// "; did you mean NAME?" for a field name that is a slip of one the
// record has, by the rule the builder's references are mended by; empty
// when none is near.
std::string NearestFieldHint(const ValueNode& record, const std::string& written)
{
    std::vector<std::string> names;
    for (const ValueNode& field : record.children)
        names.push_back(field.type->m_Name);
    const std::string nearest = NearestPath(written, names);
    return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

// Matches the exact spelling of the type name, so a new spelling of an integer type has to be
// added here before descriptions can set it.
LeafKind KindOf(const TypeTreeNode& type)
{
    const std::string& t = type.m_Type;
    if (t == "bool")
        return LeafKind::kBool;
    if (t == "float")
        return LeafKind::kFloat;
    if (t == "double")
        return LeafKind::kDouble;
    if (t == "SInt8" || t == "SInt16" || t == "int" || t == "SInt32" || t == "SInt64" || t == "char")
        return LeafKind::kSigned;
    if (t == "UInt8" || t == "UInt16" || t == "UInt32" || t == "unsigned int" || t == "UInt64")
        return LeafKind::kUnsigned;
    return LeafKind::kRaw;
}

const TypeTreeNode& FirstChild(const TypeTreeNode& type) { return type.m_Children.front(); }
// An array node has two children, its size and then its element, so the last one is the element
// type.
const TypeTreeNode& ElementType(const TypeTreeNode& array) { return array.m_Children.back(); }

// The characters sit in the bytes of the single packed array child, which is why callers read and
// fill children.front().bytes.
bool IsStringType(const TypeTreeNode& type)
{
    return type.m_Type == "string" && type.m_Children.size() == 1 && IsPackedArray(FirstChild(type));
}

// Elements of an array whose smallest stored form is empty could be counted
// without end; their counts are capped instead.
const int32_t kEmptyElementCountLimit = 1 << 16;

// The fewest bytes a value of the type takes, without padding. An array counts as 4, its element
// count alone, so a record of a 4-byte int and a string needs at least 4 + 4 = 8.
size_t MinimumSize(const TypeTreeNode& type)
{
    if (type.m_IsArray)
        return 4;
    if (type.m_Children.empty())
        return type.m_ByteSize > 0 ? size_t(type.m_ByteSize) : 0;
    size_t total = 0;
    for (const TypeTreeNode& child : type.m_Children)
        total += MinimumSize(child);
    return total;
}

// Reads values front to back from a buffer it does not own. Between fields m_Position is at most
// m_Size; the first failure ends the whole parse, since each caller returns false at once.
class ValueParser
{
public:
    ValueParser(const uint8_t* data, size_t size, std::string& error) : m_Data(data), m_Size(size), m_Error(error) {}

    bool Parse(const TypeTreeNode& type, ValueNode& out, int depth)
    {
        out.type = &type;
        // The root is depth 0, and both a record's fields and an array's elements go one deeper,
        // which bounds this recursion.
        if (depth > 64)
            return Fail("fields nest deeper than 64 levels");
        if (type.m_IsArray)
        {
            if (!ParseArray(type, out, depth))
                return false;
        }
        else if (type.m_Children.empty())
        {
            const size_t size = type.m_ByteSize > 0 ? size_t(type.m_ByteSize) : 0;
            if (!Take(size, out.bytes, type))
                return false;
        }
        else
        {
            // Sized before the loop, so that the children do not move while they are being filled.
            out.children.resize(type.m_Children.size());
            size_t i = 0;
            for (const TypeTreeNode& child : type.m_Children)
            {
                // Data written before a class gained its optional trailing
                // fields ends where they start; its value has none of them.
                if (IsOptionalTrailingStart(type, child) && m_Position == m_Size)
                {
                    out.children.resize(i);
                    break;
                }
                if (!Parse(child, out.children[i++], depth + 1))
                    return false;
            }
        }
        // Padding runs to the next multiple of 4 from the start of the data: position 5 becomes 8.
        // With 6 bytes of data the position is held at 7, one past the end, and the next test
        // reports it. The padding bytes themselves are not kept; Write puts zeros there.
        if (type.m_MetaFlag & kAlignAfterField)
            m_Position = std::min(m_Size + 1, (m_Position + 3) & ~size_t(3));
        if (m_Position > m_Size)
            return Fail("the bytes end inside the padding after " + type.m_Name);
        return true;
    }

    size_t Position() const { return m_Position; }

private:
    // The field is optional and trailing and its father is not (the fields
    // inside an optional one are all there when it is).
    static bool IsOptionalTrailingStart(const TypeTreeNode& father, const TypeTreeNode& child)
    {
        return (child.m_MetaFlag & kOptionalTrailingField) != 0 && (father.m_MetaFlag & kOptionalTrailingField) == 0;
    }

    bool ParseArray(const TypeTreeNode& type, ValueNode& out, int depth)
    {
        if (type.m_Children.size() != 2)
            return Fail("the array " + type.m_Name + " has no size and data");
        std::vector<uint8_t> sizeBytes;
        if (!Take(4, sizeBytes, type))
            return false;
        int32_t count;
        std::memcpy(&count, sizeBytes.data(), 4);
        const TypeTreeNode& element = ElementType(type);
        // What is left after the 4-byte count, which Take has already consumed.
        const size_t remaining = m_Size - m_Position;
        if (count < 0)
            return Fail("the array " + type.m_Father->m_Name + " has a negative size");
        const size_t minimum = MinimumSize(element);
        // The count is checked before anything is sized by it, so a false count cannot ask for a
        // huge allocation. Dividing instead of multiplying avoids overflow: with 40 bytes left and
        // elements of at least 12, a count of 3 passes and 4 is refused.
        if ((minimum > 0 && size_t(count) > remaining / minimum) || (minimum == 0 && count > kEmptyElementCountLimit))
            return Fail("the array " + type.m_Father->m_Name + " holds more elements than bytes remain");
        // Packed elements are copied as one run of bytes and get no child nodes.
        if (IsPackedArray(type))
            return Take(size_t(count) * size_t(element.m_ByteSize), out.bytes, type);
        out.children.resize(size_t(count));
        for (ValueNode& child : out.children)
        {
            if (!Parse(element, child, depth + 1))
                return false;
        }
        return true;
    }

    // Copies the next bytes and moves past them; on failure the position stays where it was.
    bool Take(size_t size, std::vector<uint8_t>& into, const TypeTreeNode& type)
    {
        // The subtraction cannot wrap, because Parse stops as soon as padding would pass the end.
        if (size > m_Size - m_Position)
            return Fail("the bytes end inside " + type.m_Name);
        into.assign(m_Data + m_Position, m_Data + m_Position + size);
        m_Position += size;
        return true;
    }

    // Returns false so that callers can return its result directly. A message already in the
    // string is kept, so the caller should pass an empty one.
    bool Fail(const std::string& why)
    {
        if (m_Error.empty())
            m_Error = why;
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    std::string& m_Error;
};

// Appends a value in the layout ValueParser reads. It goes by the children the value has and not
// by those of its type, so a record parsed without its optional trailing fields is written without
// them.
void Write(const ValueNode& value, std::vector<uint8_t>& out)
{
    const TypeTreeNode& type = *value.type;
    if (type.m_IsArray)
    {
        const int32_t count = int32_t(ArrayLength(value));
        const uint8_t* countBytes = reinterpret_cast<const uint8_t*>(&count);
        out.insert(out.end(), countBytes, countBytes + 4);
        if (IsPackedArray(type))
            out.insert(out.end(), value.bytes.begin(), value.bytes.end());
        else
        {
            for (const ValueNode& child : value.children)
                Write(child, out);
        }
    }
    else if (type.m_Children.empty())
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    else
    {
        for (const ValueNode& child : value.children)
            Write(child, out);
    }
    // Pads with zeros to a multiple of 4 counted from the start of out, as the parser counts from
    // the start of its data: 5 bytes become 8.
    if (type.m_MetaFlag & kAlignAfterField)
        out.resize((out.size() + 3) & ~size_t(3), 0);
}

// The JSON text for a message, at most 40 bytes long: the first 37 and three dots when it is
// longer.
std::string Describe(const nlohmann::ordered_json& json)
{
    std::string text = json.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Sets values from JSON and goes on after a fault, so one run lists the faults of many fields. The
// tree may then be partly changed, and the caller has to look at the errors before using it.
class JsonApplier
{
public:
    JsonApplier(const ReferenceResolver& resolve, const std::string& className, std::vector<ValueError>& errors)
        : m_Resolve(resolve), m_ClassName(className), m_Errors(errors)
    {
    }

    void Apply(ValueNode& value, const nlohmann::ordered_json& json, const std::string& path)
    {
        const TypeTreeNode& type = *value.type;
        // The order of these tests matters. A reference is a record of two IDs and would otherwise
        // be taken field by field, and a string is a record with one array and would otherwise
        // accept a list like a container.
        if (IsReferenceType(type))
            return ApplyReference(value, json, path);
        if (type.m_IsArray)
            return ApplyArray(value, json, path);
        if (type.m_Children.empty())
            return ApplyLeaf(value, json, path);
        if (IsStringType(type))
        {
            if (!json.is_string())
                return Error(path, "expected a string, got " + Describe(json));
            const std::string& text = json.get_ref<const std::string&>();
            value.children.front().bytes.assign(text.begin(), text.end());
            return;
        }
        // Every colour, of floats or of bytes, reads the forms descriptions
        // give colours; an object of a float colour's own fields ({"r": ...})
        // names them as for any record.
        if (IsColourType(type) && (!json.is_object() || (json.size() == 1 && json.contains("rgba"))))
            return ApplyColour(value, json, path);
        if (json.is_object())
        {
            for (auto item = json.begin(); item != json.end(); ++item)
            {
                // Only the fields the object names are touched; the others keep the values they
                // had.
                ValueNode* field = FindValue(value, item.key());
                const std::string fieldPath = path.empty() ? item.key() : path + "." + item.key();
                if (field == nullptr)
                {
                    // The root has an empty path and is called by the class name the caller gave;
                    // a nested record is called by its type.
                    const std::string owner = path.empty() ? m_ClassName : type.m_Type;
                    Error(fieldPath, owner + " has no serialized field " + item.key() + NearestFieldHint(value, item.key()));
                    continue;
                }
                Apply(*field, item.value(), fieldPath);
            }
            return;
        }
        // A container (vector, map) is set from the list of its elements.
        if (json.is_array() && value.children.size() == 1 && value.children.front().type->m_IsArray)
            return ApplyArray(value.children.front(), json, path);
        // A small value type (a vector, a colour, a rectangle) from its fields in order.
        if (json.is_array())
        {
            // The length is checked before the first field is set, so a list of the wrong length
            // changes nothing.
            if (json.size() != value.children.size())
                return Error(path, type.m_Type + " takes " + std::to_string(value.children.size()) + " values, got " +
                                       std::to_string(json.size()));
            for (size_t i = 0; i < json.size(); ++i)
                Apply(value.children[i], json[i], path + "[" + std::to_string(i) + "]");
            return;
        }
        Error(path, "expected the fields of " + type.m_Type + ", got " + Describe(json));
    }

private:
    // "ColorRGBA": four floats r, g, b, a, or the packed word "rgba".
    static bool IsColourType(const TypeTreeNode& type)
    {
        if (type.m_Type != "ColorRGBA")
            return false;
        if (type.m_Children.size() == 1)
            return type.m_Children.front().m_Name == "rgba" && type.m_Children.front().m_ByteSize == 4;
        if (type.m_Children.size() != 4)
            return false;
        for (const TypeTreeNode& channel : type.m_Children)
            if (KindOf(channel) != LeafKind::kFloat || channel.m_ByteSize != 4)
                return false;
        return true;
    }

    void ApplyColour(ValueNode& value, const nlohmann::ordered_json& json, const std::string& path)
    {
        // The colour readers take nlohmann::json, a different type from ordered_json, so the value
        // is converted through its text.
        const nlohmann::json plain = nlohmann::json::parse(json.dump());
        std::string error;
        if (value.children.size() == 1)
        {
            RGBA8 bytes;
            if (!ReadColourBytes(plain, bytes, error))
                return Error(path, error);
            // Red is the lowest byte and alpha the highest: r 255, g 128, b 0, a 255 gives
            // 0xFF0080FF.
            const uint32_t word = uint32_t(bytes.r) | uint32_t(bytes.g) << 8 | uint32_t(bytes.b) << 16 |
                                  uint32_t(bytes.a) << 24;
            value.children[0].bytes.resize(4);
            std::memcpy(value.children[0].bytes.data(), &word, 4);
            return;
        }
        ColourValue colour;
        if (!ReadColourValue(plain, colour, error, ColourRange::kFloat))
            return Error(path, error);
        // The channels are stored by position, so the four children must stand in the order r, g,
        // b, a.
        const float channels[4] = {colour.r, colour.g, colour.b, colour.a};
        for (size_t i = 0; i < 4; ++i)
        {
            value.children[i].bytes.resize(4);
            std::memcpy(value.children[i].bytes.data(), &channels[i], 4);
        }
    }

    // The list replaces the array's former contents; nothing is merged. An element at fault is
    // still there afterwards, with zeros or defaults where it could not be set.
    void ApplyArray(ValueNode& value, const nlohmann::ordered_json& json, const std::string& path)
    {
        if (!json.is_array())
            return Error(path, "expected a list, got " + Describe(json));
        const TypeTreeNode& element = ElementType(*value.type);
        if (IsPackedArray(*value.type))
        {
            value.bytes.assign(json.size() * size_t(element.m_ByteSize), 0);
            for (size_t i = 0; i < json.size(); ++i)
            {
                // Each element goes through a leaf of its own, so it gets the same type and range
                // checks as a single field. Its bytes are then copied to their place: element 2 of
                // a 2-byte type starts at byte 4.
                ValueNode leaf;
                leaf.type = &element;
                leaf.bytes.assign(size_t(element.m_ByteSize), 0);
                ApplyLeaf(leaf, json[i], path + "[" + std::to_string(i) + "]");
                std::memcpy(value.bytes.data() + i * leaf.bytes.size(), leaf.bytes.data(), leaf.bytes.size());
            }
            return;
        }
        value.children.clear();
        for (size_t i = 0; i < json.size(); ++i)
        {
            // A new element starts from defaults, so a field its JSON does not name is zero or
            // empty and not what the former element held.
            value.children.push_back(DefaultValue(element));
            Apply(value.children.back(), json[i], path + "[" + std::to_string(i) + "]");
        }
    }

    // A string is resolved to a file ID and a path ID, and null clears the reference by storing 0
    // for both. The fields are written only after every check has passed.
    void ApplyReference(ValueNode& value, const nlohmann::ordered_json& json, const std::string& path)
    {
        int32_t fileID = 0, pathID = 0;
        if (json.is_string())
        {
            ValueError why;
            if (!m_Resolve || !m_Resolve(json.get_ref<const std::string&>(), value.type->m_Type, fileID, pathID, why))
            {
                // The resolver knows the reference but not the field, so its path is replaced here
                // while its message is kept.
                why.path = path;
                if (why.message.empty())
                    why.message = "references cannot be set here";
                m_Errors.push_back(why);
                return;
            }
        }
        else if (!json.is_null())
            return Error(path, "expected a reference, got " + Describe(json));
        ValueNode* file = FindValue(value, "m_FileID");
        ValueNode* local = FindValue(value, "m_PathID");
        if (file == nullptr || local == nullptr || file->bytes.size() != 4 || local->bytes.size() < 4)
            return Error(path, "the reference field " + value.type->m_Type + " has no file and path IDs");
        std::memcpy(file->bytes.data(), &fileID, 4);
        // The path ID field may be wider than 4 bytes. It is cleared first, so that in an 8-byte
        // field nothing of the former reference stays behind the four bytes written.
        std::fill(local->bytes.begin(), local->bytes.end(), 0);
        std::memcpy(local->bytes.data(), &pathID, 4);
    }

    // Takes the width from the bytes the value already holds, so they must have been sized by the
    // parser, DefaultValue or ApplyArray. The checks come before the writes, so a refused value
    // leaves the old bytes.
    void ApplyLeaf(ValueNode& value, const nlohmann::ordered_json& json, const std::string& path)
    {
        const TypeTreeNode& type = *value.type;
        const size_t size = value.bytes.size();
        const LeafKind kind = KindOf(type);
        if (kind == LeafKind::kRaw)
            return Error(path, "the field of type " + type.m_Type + " cannot be set");
        if (kind == LeafKind::kBool)
        {
            if (!json.is_boolean() && !(json.is_number_integer() && (json == 0 || json == 1)))
                return Error(path, "expected true or false, got " + Describe(json));
            value.bytes.assign(size, 0);
            value.bytes[0] = json.is_boolean() ? uint8_t(json.get<bool>()) : uint8_t(json.get<int>());
            return;
        }
        // Scripts store their bools as UInt8: true and false fill it too.
        if (json.is_boolean() && kind == LeafKind::kUnsigned && size == 1)
        {
            value.bytes[0] = uint8_t(json.get<bool>());
            return;
        }
        // A one-character string fills a char.
        if (json.is_string() && type.m_Type == "char" && json.get_ref<const std::string&>().size() == 1)
        {
            // The length tested counts bytes, so a character outside ASCII, two or more bytes in
            // UTF-8, does not come here and is refused below as no number.
            value.bytes[0] = uint8_t(json.get_ref<const std::string&>()[0]);
            return;
        }
        if (!json.is_number())
            return Error(path, "expected a number, got " + Describe(json));
        if (kind == LeafKind::kFloat || kind == LeafKind::kDouble)
        {
            const double number = json.get<double>();
            if (kind == LeafKind::kFloat && size == 4)
            {
                // Without this test 1e39, beyond the largest float of about 3.4e38, would not
                // survive the conversion. An infinity or NaN is passed on as it is.
                if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max()))
                    return Error(path, Describe(json) + " is out of the range of a float");
                const float f = float(number);
                std::memcpy(value.bytes.data(), &f, 4);
            }
            else if (size == 8)
                std::memcpy(value.bytes.data(), &number, 8);
            return;
        }
        // The test is on how the number is written and not on its value: 3.0 and 1e3 are held as
        // floating point and refused, while 3 and 1000 pass.
        if (!json.is_number_integer())
            return Error(path, "expected a whole number, got " + Describe(json));
        const int bits = int(size * 8);
        // Keeps the shifts below within the width of a 64-bit integer.
        if (bits == 0 || bits > 64)
            return Error(path, "the field of type " + type.m_Type + " cannot be set");
        if (kind == LeafKind::kSigned)
        {
            // This must come before the conversion to int64_t, where a number such as
            // 9223372036854775808 would no longer keep its value and could pass the range test.
            if (json.is_number_unsigned() && json.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
                return Error(path, Describe(json) + " is out of the range of " + type.m_Type);
            const int64_t number = json.get<int64_t>();
            // For 16 bits the range is -32768 to 32767. 64 bits are a case of their own because
            // the shifted bound does not fit an int64_t.
            const int64_t low = bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
            const int64_t high = bits == 64 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (bits - 1)) - 1;
            if (number < low || number > high)
                return Error(path, Describe(json) + " is out of the range of " + type.m_Type);
            // Copies the low bytes, which come first in little-endian memory; the range test has
            // made sure the rest carry nothing more.
            std::memcpy(value.bytes.data(), &number, size);
        }
        else
        {
            // The JSON parser holds a whole number without a minus sign as unsigned, so a signed
            // one from a parsed text is negative. Code that builds the JSON itself must store the
            // number from an unsigned type.
            if (!json.is_number_unsigned())
                return Error(path, Describe(json) + " is out of the range of " + type.m_Type);
            const uint64_t number = json.get<uint64_t>();
            // For 8 bits the limit is 255. 64 bits skip the test, as every uint64_t fits and a
            // shift by 64 is undefined.
            if (bits < 64 && number > (uint64_t(1) << bits) - 1)
                return Error(path, Describe(json) + " is out of the range of " + type.m_Type);
            std::memcpy(value.bytes.data(), &number, size);
        }
    }

    void Error(const std::string& path, const std::string& message) { m_Errors.push_back({path, message}); }

    const ReferenceResolver& m_Resolve;
    const std::string& m_ClassName;
    std::vector<ValueError>& m_Errors;
};

// Copies instead of casting the pointer, because a packed element can lie at an unaligned offset.
// The caller makes sure that sizeof(T) bytes follow at.
template <class T> T Load(const std::vector<uint8_t>& bytes, size_t at = 0)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The float as the double of its shortest decimal text, so that 0.01f
// prints as 0.01 and not as 0.009999999776482582.
double ShortestDouble(float value)
{
    return std::isfinite(value) ? std::strtod(ShortestFloatText(value).c_str(), nullptr) : double(value);
}

// Two digits a byte, high half first, so the byte 58 gives "3a". It stops at the end of the bytes
// when size reaches past them.
std::string HexText(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = at; i < at + size && i < bytes.size(); ++i)
    {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}

// Shows one leaf, alone or as an element of a packed array at offset at, which must lie inside
// bytes. An integer of an unusual width leaves the switch and is shown as hex like a raw type.
nlohmann::ordered_json LeafJson(const TypeTreeNode& type, const std::vector<uint8_t>& bytes, size_t at)
{
    const size_t size = size_t(type.m_ByteSize);
    switch (KindOf(type))
    {
    case LeafKind::kBool:
        return bytes[at] != 0;
    case LeafKind::kFloat:
        return size == 4 ? ShortestDouble(Load<float>(bytes, at)) : 0.0;
    case LeafKind::kDouble:
        return size == 8 ? Load<double>(bytes, at) : 0.0;
    case LeafKind::kSigned:
        // The signed type is what extends the sign: a byte of all ones shows as -1 here and as 255
        // in the unsigned case.
        if (size == 1)
            return int(int8_t(bytes[at]));
        if (size == 2)
            return int(Load<int16_t>(bytes, at));
        if (size == 4)
            return Load<int32_t>(bytes, at);
        if (size == 8)
            return Load<int64_t>(bytes, at);
        break;
    case LeafKind::kUnsigned:
        if (size == 1)
            return unsigned(bytes[at]);
        if (size == 2)
            return unsigned(Load<uint16_t>(bytes, at));
        if (size == 4)
            return Load<uint32_t>(bytes, at);
        if (size == 8)
            return Load<uint64_t>(bytes, at);
        break;
    case LeafKind::kRaw:
        break;
    }
    return HexText(bytes, at, size);
}
} // namespace

bool IsLeafType(const TypeTreeNode& type) { return !type.m_IsArray && type.m_Children.empty(); }

bool IsPackedArray(const TypeTreeNode& type)
{
    if (!type.m_IsArray || type.m_Children.size() != 2)
        return false;
    const TypeTreeNode& element = ElementType(type);
    // An element that is padded after itself cannot be part of one unbroken run of bytes, so such
    // arrays keep a node for each element.
    return IsLeafType(element) && element.m_ByteSize > 0 && !(element.m_MetaFlag & kAlignAfterField);
}

bool IsReferenceType(const TypeTreeNode& type) { return type.m_Type.compare(0, 5, "PPtr<") == 0; }

// Parses data that must hold exactly one value of the root type. On failure out may be partly
// filled.
bool ParseValues(const TypeTreeNode& root, const uint8_t* data, size_t size, ValueNode& out, std::string& error)
{
    ValueParser parser(data, size, error);
    out = ValueNode();
    if (!parser.Parse(root, out, 0))
        return false;
    // After a successful parse the position is at most size, so the difference below cannot wrap.
    if (parser.Position() != size)
    {
        error = std::to_string(size - parser.Position()) + " bytes are left over after the last field";
        return false;
    }
    return true;
}

// Like ParseValues, but bytes may follow the value, and consumed tells where they start. Optional
// trailing fields count as absent only when the whole data ends before them, so with bytes
// following they are read as present.
bool ParseValuePrefix(const TypeTreeNode& root, const uint8_t* data, size_t size, ValueNode& out, size_t& consumed,
                      std::string& error)
{
    ValueParser parser(data, size, error);
    out = ValueNode();
    const bool parsed = parser.Parse(root, out, 0);
    consumed = parser.Position();
    return parsed;
}

void WriteValues(const ValueNode& root, std::vector<uint8_t>& out)
{
    // Padding is counted from the start of out, so earlier contents would shift it.
    out.clear();
    Write(root, out);
}

// A value of zeros with empty arrays and strings. Unlike a parsed value it has the optional
// trailing fields too, because every child of the type is added.
ValueNode DefaultValue(const TypeTreeNode& type)
{
    ValueNode value;
    value.type = &type;
    if (type.m_IsArray)
        return value;
    if (type.m_Children.empty())
    {
        value.bytes.assign(type.m_ByteSize > 0 ? size_t(type.m_ByteSize) : 0, 0);
        return value;
    }
    for (const TypeTreeNode& child : type.m_Children)
        value.children.push_back(DefaultValue(child));
    return value;
}

size_t ArrayLength(const ValueNode& array)
{
    // 12 bytes of 4-byte elements make 3. The division is defined because IsPackedArray requires
    // an element size above 0.
    if (IsPackedArray(*array.type))
        return array.bytes.size() / size_t(ElementType(*array.type).m_ByteSize);
    return array.children.size();
}

void ApplyJson(ValueNode& value, const nlohmann::ordered_json& json, const ReferenceResolver& resolve,
               const std::string& className, std::vector<ValueError>& errors)
{
    JsonApplier(resolve, className, errors).Apply(value, json, "");
}

// Tests the shapes in the order JsonApplier does, a string before a container. A reference has no
// form of its own here and shows as an object of its ID fields.
nlohmann::ordered_json ValuesToJson(const ValueNode& value)
{
    const TypeTreeNode& type = *value.type;
    if (type.m_IsArray)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        if (IsPackedArray(type))
        {
            const TypeTreeNode& element = ElementType(type);
            const size_t size = size_t(element.m_ByteSize);
            // A byte array of 64 elements is still a list; one of 65 becomes a string of 130 hex
            // digits. ApplyArray takes only lists, so it does not read that string back.
            if (size == 1 && value.bytes.size() > 64)
                return HexText(value.bytes, 0, value.bytes.size());
            // The bound keeps LeafJson inside the bytes; a last element that is not whole is left
            // out.
            for (size_t at = 0; at + size <= value.bytes.size(); at += size)
                list.push_back(LeafJson(element, value.bytes, at));
            return list;
        }
        for (const ValueNode& child : value.children)
            list.push_back(ValuesToJson(child));
        return list;
    }
    // A leaf without bytes shows as null, which also keeps LeafJson from reading an empty vector.
    if (type.m_Children.empty())
        return value.bytes.empty() ? nlohmann::ordered_json() : LeafJson(type, value.bytes, 0);
    if (IsStringType(type))
    {
        const std::vector<uint8_t>& text = value.children.front().bytes;
        return std::string(text.begin(), text.end());
    }
    // A container shows as the list of its elements.
    if (value.children.size() == 1 && value.children.front().type->m_IsArray)
        return ValuesToJson(value.children.front());
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const ValueNode& child : value.children)
        object[child.type->m_Name] = ValuesToJson(child);
    return object;
}

// Looks among the direct children only and returns the first of that name. The pointer goes into
// value.children and holds until that vector changes.
ValueNode* FindValue(ValueNode& value, const std::string& name)
{
    // A value with no type yet has no fields, and an array's children are elements, which are not
    // found by name.
    if (value.type == nullptr || value.type->m_IsArray)
        return nullptr;
    for (ValueNode& child : value.children)
    {
        if (child.type->m_Name == name)
            return &child;
    }
    return nullptr;
}
