#pragma once
// Work that a quit signal waits for instead of cutting it short: the
// player's start-up, and a game file's digest check, which can take
// seconds on a large file. While any hold lives, the quit's watchdog does
// not count; its deadline starts again once the last one ends. Any thread.

class QuitHold
{
public:
    QuitHold();
    ~QuitHold();
    QuitHold(const QuitHold&) = delete;
    QuitHold& operator=(const QuitHold&) = delete;
};

bool IsQuitHeld();
