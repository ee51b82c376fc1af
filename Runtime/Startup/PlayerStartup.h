#pragma once
// The player's start-up and shutdown: the one sequence that brings every
// subsystem up and down, in the order the shell calls these. It stands above
// the whole engine, so it may call into any area.

#include <string>

// Checks for "mainData", creates the persistent manager over the data
// folder and preloads the settings managers. False after printing why.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
// Whether "mainData" was refused by the digest list with its own line
// (damaged, missing, unreadable and why): the start's failure is said.
bool IsMainDataRefusalSaid();
// Once the graphics device exists: class callbacks, then the global
// managers from "mainData". False after printing why.
bool PlayerInitEngineGraphics();
// Quits and, with cleanUp, tears the engine and the managed runtime down.
bool PlayerShutdown(bool cleanUp, bool force);
