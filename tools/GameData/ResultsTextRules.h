#pragma once
// What the results page's texts owe its rectangles: every line of the text
// table that the page draws (the titles, the captioned values with the
// widest number, the award names, the share notes, the review button and
// its thanks, the chapters' ends, the final story and the continue button),
// in every language of the table, fits the ResultsScreen rectangle it is drawn in
// with the style it is drawn in: a wrapping style's lines stand in its
// height, any other's one line in its width. The canvas is scaled whole, so
// a line that fits on the 960 x 640 canvas fits at 480 x 320 too; both are
// named in the fault. Faults are lines "FILE: PATH#ResultsScreen.RECT: ...".

#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

// Appends a line per fault; false when there was any. Content without a text
// table or a ResultsScreen has nothing to check.
bool CheckResultsTexts(const ContentDescription& content, std::vector<std::string>& errors);
