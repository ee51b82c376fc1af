#pragma once
// What nivex-game-data prints: the short usage after a wrong command line
// (status 2), and the whole help for --help (status 0).

extern const char* const kGameDataUsage;
extern const char* const kGameDataHelp;
