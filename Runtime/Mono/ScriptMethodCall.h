#pragma once
// A public method of a script component called by name from outside the
// scripts (the play-script driver's invoke): at most one argument, a
// number, a text or another script component, and the result as text.

#include <string>

class MonoBehaviour;

struct ScriptCallArgument
{
    enum Kind
    {
        kNone,
        kNumber,
        kText,
        kComponent,
    };
    Kind kind = kNone;
    double number = 0.0;
    std::string text;
    MonoBehaviour* component = nullptr;
};

struct ScriptCallResult
{
    // False for a method that returns nothing.
    bool hasValue = false;
    // Floating-point values with two decimals ("12.94"), other values as
    // their script text ("True", "N00>N01>"), null as "null".
    std::string text;
};

// Calls the first public method of that name (on the script's class or a
// base class) whose parameter takes the argument. False with the reason when
// the behaviour has no instance, no such method fits or the method throws.
bool CallScriptMethod(MonoBehaviour& behaviour, const std::string& methodName, const ScriptCallArgument& argument,
                      ScriptCallResult& result, std::string& why);
