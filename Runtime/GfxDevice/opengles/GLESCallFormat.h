/*
 * Branches on each argument's static type at compile time, so one template serves pointers, floats
 * and integers. ArgumentValues and CallText unpack a tuple of call arguments and pass each element
 * to ArgumentValue or AppendArgument in order.
 */
#pragma once
// Turning the arguments of a GL call into numbers and text, for the checking
// table's reports and the recording table's log.

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace glescall
{
template<typename T>
double ArgumentValue(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

template<typename T>
void AppendArgument(std::string& text, T value)
{
    char buffer[64];
    if constexpr (std::is_pointer_v<T>)
    {
        // Null is spelled out because what %p prints for it depends on the C library.
        if (value == nullptr)
            std::snprintf(buffer, sizeof(buffer), "null");
        else
            std::snprintf(buffer, sizeof(buffer), "%p", static_cast<const void*>(value));
    }
    else if constexpr (std::is_floating_point_v<T>)
        std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    else if constexpr (std::is_unsigned_v<T>)
        std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value));
    text += buffer;
}

template<typename Tuple>
std::vector<double> ArgumentValues(const Tuple& arguments)
{
    std::vector<double> values;
    // The comma fold runs left to right, so values keep the order of the parameters.
    std::apply([&](auto... a) { (values.push_back(ArgumentValue(a)), ...); }, arguments);
    return values;
}

// "glName(1, 2.5, null)".
template<typename Tuple>
std::string CallText(const char* name, const Tuple& arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    // For each argument the separator is added first, then the flag is cleared, so only the first
    // argument goes without a comma.
    std::apply(
        [&](auto... a) {
            ((text += first ? "" : ", ", first = false, AppendArgument(text, a)), ...);
        },
        arguments);
    text += ')';
    return text;
}
} // namespace glescall
