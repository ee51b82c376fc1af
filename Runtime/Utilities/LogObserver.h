#pragma once
// A listener on the engine's log: sees every message once it is reported,
// with its log type, on the thread that reported it, so the observer must
// synchronise itself. The player's play-script driver reads the run's log
// through it. The reporting itself lives in LogAssert.cpp.

#include <string>

#include "Runtime/Utilities/LogAssert.h"

typedef void (*LogObserver)(const std::string& message, LogType type);
// One observer at a time; null removes it.
void SetLogObserver(LogObserver observer);
