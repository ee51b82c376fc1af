#pragma once
// What a level's tap boxes owe a finger on the phone's 480 x 320 screen: the
// box of a charge bar (a ChargeBar script) and of a spot's tap detector (a
// SpotTapDetector), the BoxCollider beside the script sized by the object's
// own scale, comes to 44 pixels a side at least as the level camera sees it
// from its nearest stop: the camera that carries CameraFraming, at its
// distance from the path plane (z 0) with its field of view, the farthest
// of the levels' cameras when they differ. Without such a camera there is
// nothing to measure against and nothing is refused.
// Faults are lines "FILE: PATH#Class: message" naming the box's size.

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any.
bool CheckLevelTapBoxes(const ContentDescription& content, std::vector<std::string>& errors);
