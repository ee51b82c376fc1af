#pragma once
// Work that a quit signal waits for instead of cutting it short: the
// player's start-up, a game file's digest check, which can take seconds on
// a large file, and a serialized file's first open around its check. While
// any hold lives, the quit's watchdog does not count; its deadline starts
// again once the last one ends. Any thread.

class QuitHold
{
public:
    QuitHold();
    ~QuitHold();
    QuitHold(const QuitHold&) = delete;
    QuitHold& operator=(const QuitHold&) = delete;
};

bool IsQuitHeld();
