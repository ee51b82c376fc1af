#pragma once
// The shortest decimal text that reads back to the same float: 0.1f is
// "0.1", not "0.100000001". Used wherever the game's data shows a float to
// a reader (the dump) or to a compiler (the literals).

#include <string>

std::string ShortestFloatText(float value);
