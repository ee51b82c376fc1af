#pragma once
// The player's clock and play-mode flag.

// Seconds since the first call; monotonic, unaffected by changes of the
// time of day.
double SecondsSinceStartup();

// The player always plays; kept so that shared code reads the same in every build.
bool IsGamePlaying();
