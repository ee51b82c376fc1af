#pragma once
// Filling the 21-slot manager table: the early preload of the five settings
// managers, the global managers (slots 0-16) from "mainData", and the
// re-finding of every manager, the level managers (slots 17-20) included,
// after each level load. In "mainData" the manager of slot s is stored at
// local ID s + 1. A manager the file does not hold is made with its class
// defaults. Main thread only.

#include <string>
#include <vector>

class GameManager;

// Loads the managers of slots 0, 1, 11, 6 and 13 (in that order) at once, so
// that they exist before the remaining classes are initialised. Empty on
// success, else "Could not preload global game manager #<slot>".
std::string PreloadGlobalManagerSettings(const std::string& path);

// Fills slots 0-16 from the file, with a default manager where the file holds
// no global manager, then validates the table and raises the instance-ID
// boundary. Empty on success; the message otherwise ends start-up.
std::string PlayerLoadGlobalManagers(const std::string& path);

// A new manager of the class with its defaults (reset, awake with mode 0,
// named after the class); null, reported, when the class cannot be made.
GameManager* CreateDefaultManager(int classID);

// After a level's managers are read: resolves them (integrating those the
// loading thread read), then puts the one live manager of each slot's exact
// class in the slot; a default one where there is none, the lowest-addressed
// one (reported) where there are several.
void FindLevelManagers(const std::vector<int>& managerInstanceIDs);

// Checks that exactly one live manager derives from each slot's class and
// puts it in the slot. For the global slots, "Missing <class>" and "Too many
// instances of <class>" are collected into the result (empty when all is
// well). Where several exist the slot keeps the one already there, or the
// lowest-addressed one, so that no slot a frame relies on is left empty.
std::string ValidateManagerTable();
