#pragma once
// Work that a quit signal waits for instead of cutting it short: the
// player's start-up, a game file's digest check, which can take seconds on
// a large file, and a serialized file's first open around its check. While
// any hold lives, the quit's watchdog does not count the frame's or the
// quit's time; it says once what the quit waits for, and ends the player
// when holds stand too long without a change (a read of a hung mount that
// never returns): a hold that begins or ends starts that count again. Any
// thread.

#include <cstddef>

class QuitHold
{
public:
    // what: what the quit then waits for, as the watchdog's line says it
    // ("the check of the game file 'level0'"); copied, cut to
    // kQuitHoldTextBytes - 1 bytes.
    explicit QuitHold(const char* what);
    ~QuitHold();
    QuitHold(const QuitHold&) = delete;
    QuitHold& operator=(const QuitHold&) = delete;

private:
    int m_Slot;
};

enum
{
    kQuitHoldTextBytes = 256
};

bool IsQuitHeld();

// Changes each time a hold begins or ends.
unsigned long QuitHoldChanges();

// For the watchdog: the newest standing hold's text copied to `text`
// (kQuitHoldTextBytes), with no lock and no allocation; false when no
// standing hold has one. Safe against holds that begin and end meanwhile.
bool CopyNewestQuitHoldText(char* text);
