#pragma once
// Whether a scripted touch's point lies on the screen, for the play
// script's taps and drags and the touch script's events alike: a point off
// it would reach no finger a real screen has, and a run that played it
// would pass while testing nothing.

#include <string>

// Pixels are counted from 0: the last column is width - 1, and a point
// half a pixel into it is on the screen. False, with "the point X,Y is off
// the screen of W x H pixels", when it is not.
bool IsPointOnScreen(float x, float y, int width, int height, std::string& why);
