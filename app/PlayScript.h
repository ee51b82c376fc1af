#pragma once
// A play script: the commands a scripted run of the player carries out, one
// a line, waiting on frames, log lines and what the GUI draws, touching the
// screen, typing, taking screenshots, calling script methods and checking the
// log and preferences.
//
// A line is a command name and its arguments, separated by blanks. A line
// whose first character is '#', and the rest of a line from a '#' standing
// alone, are comments ("#2" is an argument). Arguments are words, texts in
// double quotes (with \" and \\ inside) or regular expressions between
// slashes (RE2's grammar, bytes as Latin-1: no backreferences or lookaround,
// so that a match takes time linear in the line and every wait ends by its
// frame count). "${section.key}" inside any of them is replaced by that value
// of the data folder's "constants.json". A script is UTF-8 text: a UTF-8
// byte-order mark before the first line is skipped, and the mark of another
// encoding, a byte that is no UTF-8 or a zero byte is refused with its line.
// Every number is read one way (PlayScript.cpp's ReadNumber): one above
// what its argument may be is refused as too large, with the most it may be.
//
// Parsing checks every line before the run starts; an unparsable script
// never starts the player. A command is parsed by its entry in one table
// (PlayScript.cpp), which also holds its syntax and what it does for
// `nivex-player --help`; a new command adds an entry and its fields here.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace re2
{
class RE2;
}

// A regular expression with the text it was written as.
struct PlayPattern
{
    std::string source;
    std::shared_ptr<const re2::RE2> regex;

    // Whether the expression matches somewhere in the text.
    bool Matches(const std::string& text) const;
};

// What a GUI check looks for: a drawn text, a drawn style by name, or the GUI
// element (GUITexture or GUIText) of the game object at a path.
struct PlayDrawnTarget
{
    enum Kind
    {
        kText,
        kStyle,
        kElement,
    };
    Kind kind = kText;
    std::string value;
};

// A game object's place, moved in the world's x and y by an offset.
struct PlayObjectPlace
{
    std::string path;
    Vector2f offset;
};

// A script component named by its object's path and its class: "PATH#Class".
struct PlayComponentName
{
    std::string path;
    std::string className;
};

// invoke's call: a public method of a script component, with at most one
// argument: a number (an enum parameter's member by its number), a quoted
// text or another script component ("@PATH#Class").
struct PlayInvocation
{
    enum ArgumentKind
    {
        kNoArgument,
        kNumber,
        kText,
        kComponent,
    };
    PlayComponentName target;
    std::string method;
    ArgumentKind argument = kNoArgument;
    double number = 0.0;
    std::string text;
    PlayComponentName component;
};

struct PlayCommand
{
    // From 1.
    int line = 0;
    std::string name;

    // Frames: the frames a wait lasts, the most a wait-for waits ("max"), the
    // frames a drag moves over.
    int frames = 0;
    // Which match, in draw order, a tap takes: 1 for the first ("#K").
    int occurrence = 1;
    // The typed text, a shot's or level's name, an element's path, a key.
    std::string text;
    // The value expect-prefs wants.
    std::string value;
    PlayPattern pattern;
    // Error lines expect-no-errors lets pass.
    std::vector<PlayPattern> allowed;
    PlayDrawnTarget target;
    // tap X,Y and the start of drag X,Y -> X,Y: a screen point, origin top
    // left; the drag's end.
    Vector2f point;
    Vector2f toPoint;
    PlayObjectPlace from;
    PlayObjectPlace to;
    // expect-drawn's rectangle (origin top left) and its tolerance in pixels.
    bool hasRect = false;
    Rectf rect;
    float tolerance = 0.5f;
    // expect-drawn's font name; empty for any.
    std::string font;
    PlayInvocation invocation;
    // wait-count's number of active objects with the tag in `text`.
    int count = 0;
    // expect-sizes: the least side of a pressable control's rectangle and
    // the least pixel size of a drawn text's font.
    float leastPixels = 0.0f;
    float leastFontPixels = 0.0f;
};

struct PlayScript
{
    std::vector<PlayCommand> commands;
};

// The values "${section.key}" stands for, by "section.key".
typedef std::map<std::string, std::string> PlayConstants;

// A command as the parser's table has it: the name, the arguments' syntax
// ("" for none) and one line of what it does.
struct PlayCommandHelp
{
    const char* name;
    const char* syntax;
    const char* summary;
};

// Every command the parser takes, in the table's order.
std::vector<PlayCommandHelp> PlayCommandHelps();

// The waits that do not say how long wait this many frames at most.
const int kPlayDefaultWaitFrames = 900;

// Reads "constants.json" text: an object of sections, each an object of
// values. Texts stand for themselves, numbers and true/false for their JSON
// text; nested objects continue the name ("a.b.c"). False, with the reason,
// for text that is no such object.
bool ParsePlayConstants(const std::string& json, PlayConstants& constants, std::string& error);

// Parses a whole script; scriptName starts every error line:
// "play NAME:LINE: COMMAND: WHY" (the first fault found).
bool ParsePlayScript(const std::string& scriptName, const std::string& text, const PlayConstants& constants,
                     PlayScript& script, std::string& error);

// Reads the script file and the data folder's "constants.json" (a missing
// one has no constants), then parses the script.
bool LoadPlayScript(const std::string& path, const std::string& dataFolder, PlayScript& script, std::string& error);
