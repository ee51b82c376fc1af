#pragma once
#include <string>

// Packs an engine version string ("3.3.0f4") into a number that orders
// versions: later versions compare greater; within one version d < a < b < f = r.
int VersionStringToNumber(const std::string& version);
