#pragma once
// A fault of the build, as a record: where it is written, what is wrong,
// and whether it only repeats a fault already listed where its cause is
// described. An object that uses an asset whose own faults were listed, or
// a skin naming a font that could not be made, fails with its cause and
// prints no line of its own, so each mistake is one line whatever its
// wording.

#include <string>

struct BuildFault
{
    // "FILE: PATH[#Class][.field]"; empty while the fault is only a reason
    // handed up to the code that knows where it is written.
    std::string where;
    std::string message;
    bool listed = false;
};
