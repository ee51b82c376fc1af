#pragma once
// What the game's screens take for granted in the content, checked before
// anything is made, so a scene they would fail in is refused by the build:
//   - a pause menu holds one help picture per line of the help text (key
//     56) and one tip picture per line of the tips and their notes (keys 59
//     and 60), so that no page it turns to lacks its picture;
//   - a story (a StoryScreen) has its two opening pictures, the language
//     one and at least one story picture, and no more story pictures than
//     its captions (the lines of text key 50) have lines;
//   - an intro animation (an IntroScreen) has a frame for every step it
//     counts down (frameIndex, 30 unless set);
//   - no two controls a screen draws together overlap: per screen its pages
//     and the fixed rectangles each draws, placed on the 960 x 640 canvas
//     through their areas (touching edges are fine; a backdrop may hold its
//     controls, a picture may lie under its same-index button, and a text
//     drawn over its shadow is one control); a chapter's menu entries are
//     checked per chapter;
//   - a pressable control of a page (so far the pause menu's buttons) is
//     88 x 88 canvas units at least, a fingertip's 44 pixels on the small
//     screen, and keeps 8 units from every other on its page;
//   - the pause menu's panel stays off the HUD elements the pause leaves on
//     screen;
//   - the skins and fonts fit the phone's screen (CheckFingertipStylesAndFonts
//     below);
//   - the results page's texts fit their rectangles (ResultsTextRules.h).
// Faults are lines "FILE: PATH#Class.field: message".

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any.
bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors);

// What the skins and fonts owe the phone's 480 x 320 screen, where the
// 960 x 640 canvas is drawn at half size:
//   - a style the screens lay out as a pressable control comes to 88 canvas
//     units high at least: its fixed height, or its padding round its
//     font's line;
//   - a font the screens draw is 11 pixels at least there: a skin's font,
//     its screens' styles' and the tutorial box's at half their bake, the
//     HUD's small font (drawn in pixels below 960 wide) at its bake.
// Faults are lines "skins/NAME.jsonc: SECTION.STYLE: message" or
// "FILE: PATH#Class.field: message".
bool CheckFingertipStylesAndFonts(const ContentDescription& content, std::vector<std::string>& errors);
