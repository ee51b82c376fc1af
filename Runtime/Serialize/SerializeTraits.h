#pragma once
// What each kind of field is to the transfer visitors: its type-tree name, the
// smallest number of bytes one element takes in the stream (used to refuse
// element counts the remaining data cannot hold), whether it can hold object
// references, and which visitor operation transfers it.
//
// Classes and value types with fields of their own declare
//     static const char* GetTypeString();
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (DECLARE_SERIALIZE in SerializeMacros.h writes both declarations).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Utilities/BitField.h"

// Classes with a Transfer body of their own.
template <class T, class Enable = void>
struct SerializeTraits
{
    static std::string GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 1;

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Single values copied byte for byte.
template <class T>
struct BasicTypeSerializeTraits
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = sizeof(T);

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define NIVEX_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                                              \
    template <>                                                                                              \
    struct SerializeTraits<TYPE> : BasicTypeSerializeTraits<TYPE>                                            \
    {                                                                                                        \
        static std::string GetTypeString() { return NAME; }                                                  \
    };

NIVEX_BASIC_SERIALIZE_TRAITS(bool, "bool")
NIVEX_BASIC_SERIALIZE_TRAITS(char, "char")
NIVEX_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
NIVEX_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
NIVEX_BASIC_SERIALIZE_TRAITS(short, "SInt16")
NIVEX_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
NIVEX_BASIC_SERIALIZE_TRAITS(int, "int")
NIVEX_BASIC_SERIALIZE_TRAITS(unsigned int, "UInt32")
NIVEX_BASIC_SERIALIZE_TRAITS(long, "SInt64")
NIVEX_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
NIVEX_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
NIVEX_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
NIVEX_BASIC_SERIALIZE_TRAITS(float, "float")
NIVEX_BASIC_SERIALIZE_TRAITS(double, "double")
NIVEX_BASIC_SERIALIZE_TRAITS(PackedColorWord, "unsigned int")

#undef NIVEX_BASIC_SERIALIZE_TRAITS

// The engine's math value types: floats only (a colour's packed word), no
// references. The vectors of three and four floats, quaternions and colours
// flag their own node (and so every child) with kMathValueTypeField.
template <class T, int NodeFlags>
struct MathValueSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kNodeFlags = NodeFlags;
    static constexpr size_t kMinimumStreamSize = sizeof(T);

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define NIVEX_MATH_SERIALIZE_TRAITS(TYPE, NAME, FLAGS)                                                        \
    template <>                                                                                              \
    struct SerializeTraits<TYPE> : MathValueSerializeTraits<TYPE, FLAGS>                                     \
    {                                                                                                        \
        static std::string GetTypeString() { return NAME; }                                                  \
    };

NIVEX_MATH_SERIALIZE_TRAITS(Vector2f, "Vector2f", 0)
NIVEX_MATH_SERIALIZE_TRAITS(Vector3f, "Vector3f", kMathValueTypeField)
NIVEX_MATH_SERIALIZE_TRAITS(Vector4f, "Vector4f", kMathValueTypeField)
NIVEX_MATH_SERIALIZE_TRAITS(Quaternionf, "Quaternionf", kMathValueTypeField)
NIVEX_MATH_SERIALIZE_TRAITS(ColorRGBAf, "ColorRGBA", kMathValueTypeField)
NIVEX_MATH_SERIALIZE_TRAITS(ColorRGBA32, "ColorRGBA", kMathValueTypeField)
NIVEX_MATH_SERIALIZE_TRAITS(Matrix4x4f, "Matrix4x4f", 0)
NIVEX_MATH_SERIALIZE_TRAITS(Rectf, "Rectf", 0)
NIVEX_MATH_SERIALIZE_TRAITS(BitField, "BitField", 0)

#undef NIVEX_MATH_SERIALIZE_TRAITS

// Strings: an SInt32 length, the characters, then alignment to 4.
template <class Traits, class Allocator>
struct SerializeTraits<std::basic_string<char, Traits, Allocator>>
{
    typedef std::basic_string<char, Traits, Allocator> StringType;
    static std::string GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = false;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 4;

    template <class TransferFunction>
    static void Transfer(StringType& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Vectors (ObjectVector included): an SInt32 count, then each element; byte
// vectors are copied whole and aligned.
template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>>
{
    static_assert(!std::is_same<T, bool>::value, "std::vector<bool> cannot be serialized");
    static std::string GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = SerializeTraits<T>::kMayHoldReferences;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 4;

    template <class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Pairs: "first" then "second".
template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static std::string GetTypeString() { return "pair"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences =
        SerializeTraits<First>::kMayHoldReferences || SerializeTraits<Second>::kMayHoldReferences;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize =
        SerializeTraits<First>::kMinimumStreamSize + SerializeTraits<Second>::kMinimumStreamSize;

    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Maps (and multimaps, several values under one key): stored like a vector
// of pairs, under a "map" node.
template <class Map>
struct MapSerializeTraits
{
    static std::string GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = SerializeTraits<typename Map::key_type>::kMayHoldReferences ||
                                               SerializeTraits<typename Map::mapped_type>::kMayHoldReferences;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 4;

    template <class TransferFunction>
    static void Transfer(Map& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : MapSerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
};

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : MapSerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
};

// Object references: "m_FileID" and "m_PathID" under "PPtr<ClassName>".
template <class T>
struct SerializeTraits<PPtr<T>>
{
    static std::string GetTypeString() { return std::string("PPtr<") + T::GetClassStringStatic() + ">"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 8;

    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

template <class T>
struct SerializeTraits<CachedPPtr<T>>
{
    static std::string GetTypeString() { return std::string("PPtr<") + T::GetClassStringStatic() + ">"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = 8;

    template <class TransferFunction>
    static void Transfer(CachedPPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferCachedPPtr(data);
    }
};

// The instance ID a cached reference names: the stored ID, or the ID of the
// object it already points at (0 for none).
template <class T>
int CachedPPtrInstanceID(const CachedPPtr<T>& reference)
{
    const uintptr_t word = reference.GetWord();
    if (word & 1u)
        return int(uint32_t(word & ~uintptr_t(1)));
    const T* object = reinterpret_cast<const T*>(word);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Element types whose stream bytes are exactly their memory bytes.
template <class T>
struct IsRawCopyElement
    : std::integral_constant<bool, SerializeTraits<T>::kIsBasicType && !std::is_same<T, bool>::value>
{
};
