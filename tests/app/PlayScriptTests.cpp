/*
 * Feeds short play scripts to ParsePlayScript and JSON to ParsePlayConstants, and checks either
 * the parsed commands or the exact words of the refusal. Two helpers carry the script tests: one
 * expects success and hands back the PlayScript, the other expects failure and hands back the
 * error text. Both pass the same script name and the same constants, so the expected messages
 * start with "play p.play:" and ${...} resolves alike throughout. The faults sit in tables of
 * script and message, while the accepted forms are checked field by field on PlayCommand. The
 * tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/PlayScript.h"

namespace
{
// Keys are the flat dotted names a script writes inside ${...}. The values are text even for
// numbers: "40" becomes a frame count or a pixel size when the command using it reads its
// argument. The table of faulty lines relies on "no.such" being absent here.
const PlayConstants kConstants = {{"tags.walker", "Walker"}, {"texts.play", "Play"}, {"limits.frames", "40"}};

// Returns a value, so it cannot use the ASSERT macros, which need a void function. A failed parse
// is therefore recorded and the calling test goes on with whatever the script holds; a size check
// in the caller is what stops it from indexing commands that are not there.
PlayScript Parse(const std::string& text)
{
    PlayScript script;
    std::string error;
    // The first argument is the name that messages begin with; changing "p.play" here or in the
    // refusing helper means changing the expected texts. The parser's error is streamed so that a
    // failure shows why the script was refused.
    EXPECT_TRUE(ParsePlayScript("p.play", text, kConstants, script, error)) << error;
    return script;
}

// The line a script is refused with; a script that parses fails the check.
std::string Refusal(const std::string& text)
{
    PlayScript script;
    std::string error;
    // Streams the script, not the error: when this check fails the script was accepted, and its
    // text is what identifies the case.
    EXPECT_FALSE(ParsePlayScript("p.play", text, kConstants, script, error)) << text;
    return error;
}

// Each faulty line is refused before the run starts, with the script, the
// line and the command first.
TEST(PlayScriptTest, FaultyLinesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* script;
        // The start of the expected message, not necessarily all of it. Entries ending in ": "
        // after a bad regular expression leave the reason that follows open, so they don't depend
        // on its wording.
        const char* error;
    } cases[] = {
        {"wait 0\n", "play p.play:1: wait: wait needs a frame count of at least 1"},
        {"# first\nwait 2\ntap-text Play\n", "play p.play:3: tap-text: the text must be a quoted text"},
        {"tapp 10,10\n", "play p.play:1: tapp: unknown command"},
        {"wait 1\n\nwait-log /(/\n", "play p.play:3: wait-log: bad regular expression /(/: "},
        {"type \"${no.such}\"\n", "play p.play:1: no constant no.such"},
        {"type \"open\n", "play p.play:1: a quoted text is not closed"},
        {"type \"a\\nb\"\n", "play p.play:1: only \\\" and \\\\ may follow a backslash"},
        {"type \"a\"b\n", "play p.play:1: a blank must follow a"},
        {"wait-log /a\n", "play p.play:1: a regular expression is not closed with /"},
        // What a linear-time matcher cannot do: backreferences and lookaround.
        {"wait-log /(a)\\1/\n", "play p.play:1: wait-log: bad regular expression /(a)\\1/: invalid escape sequence"},
        {"wait-log /a(?=b)/\n", "play p.play:1: wait-log: bad regular expression /a(?=b)/: "},
        {"wait 1\n\xEF\xBB\xBFwait 2\n", "play p.play:2: \xEF\xBB\xBFwait: unknown command"},
        {"wait-log /a/ max\n", "play p.play:1: wait-log: max needs a frame count of at least 1"},
        {"tap-text \"Play\" #0\n", "play p.play:1: tap-text: #K needs a count of at least 1, not #0"},
        {"tap 10\n", "play p.play:1: tap: needs a point X,Y"},
        {"drag-object A B frames 3\n", "play p.play:1: drag-object: needs -> between the two places"},
        {"drag-object A -> B\n", "play p.play:1: drag-object: needs frames N after the places"},
        {"drag 10,10 20,20 frames 3\n", "play p.play:1: drag: needs -> between the two points"},
        {"drag 10,10 -> 20\n", "play p.play:1: drag: needs a point X,Y to end at"},
        {"drag 10,10 -> 20,20\n", "play p.play:1: drag: needs frames N after the points"},
        {"tap-object Spot1 +x,2\n", "play p.play:1: tap-object: bad offset +x,2 (+DX,DY)"},
        {"shot ../menu\n", "play p.play:1: shot: a shot name is a plain file name"},
        {"expect-no-errors /x/\n", "play p.play:1: expect-no-errors: only allow /RE/ ... may follow"},
        {"expect-prefs key\n", "play p.play:1: expect-prefs: needs the value after the key"},
        {"expect-drawn \"a\" rect 1,2,3\n", "play p.play:1: expect-drawn: rect needs X,Y,W,H"},
        {"wait-drawn Play\n", "play p.play:1: wait-drawn: needs a quoted text, style NAME or element PATH"},
        {"keyboard-done now\n", "play p.play:1: keyboard-done: unexpected now"},
        {"wait 1\ninvoke Walk/Probe.GoTo\n", "play p.play:2: invoke: needs PATH#Class.Method"},
        {"invoke Walk/Probe#PathFollower\n", "play p.play:1: invoke: needs PATH#Class.Method"},
        {"invoke #PathFollower.Stop\n", "play p.play:1: invoke: needs PATH#Class.Method"},
        {"invoke Probe#Unit.\n", "play p.play:1: invoke: needs PATH#Class.Method"},
        {"invoke Probe#Unit.Go-To\n", "play p.play:1: invoke: needs PATH#Class.Method"},
        {"invoke Probe#Unit.Go @W2\n", "play p.play:1: invoke: a component argument is @PATH#Class, not @W2"},
        {"invoke Probe#Unit.Go W2\n", "play p.play:1: invoke: an argument is a number, a quoted text or @PATH#Class"},
        {"invoke Probe#Unit.Go /W2/\n", "play p.play:1: invoke: an argument is a number, a quoted text or @PATH#Class"},
        {"invoke Probe#Unit.Go 1 2\n", "play p.play:1: invoke: unexpected 2"},
        {"wait-count Walker\n", "play p.play:1: wait-count: needs a count of objects of at least 0 after the tag"},
        {"wait-count Walker -1\n", "play p.play:1: wait-count: needs a count of objects of at least 0 after the tag"},
        {"wait-count Walker 12345678\n",
         "play p.play:1: wait-count: the count of objects 12345678 is too large: at most 9999999"},
        {"wait-count /Walker/ 3\n", "play p.play:1: wait-count: needs a tag"},
        {"wait-count Walker 3 max 0\n", "play p.play:1: wait-count: max needs a frame count of at least 1"},
        {"wait-count Walker 3 4\n", "play p.play:1: wait-count: unexpected 4"},
        {"time-frames crowd\n", "play p.play:1: time-frames: time-frames needs a frame count of at least 1"},
        {"time-frames crowd 0\n", "play p.play:1: time-frames: time-frames needs a frame count of at least 1"},
        {"time-frames 120\n", "play p.play:1: time-frames: time-frames needs a frame count of at least 1"},
        {"expect-sizes 44\n", "play p.play:1: expect-sizes: needs the least control side and the least font size"},
        {"expect-sizes 0 11\n", "play p.play:1: expect-sizes: needs the least control side and the least font size"},
        {"expect-sizes 44 px\n", "play p.play:1: expect-sizes: needs the least control side and the least font size"},
        {"expect-sizes 44 11 4\n", "play p.play:1: expect-sizes: unexpected 4"},
        // '/' opens a regular expression: an object path written from '/' is
        // refused with the path to write; anything else keeps its reason.
        {"tap-object /Ball\n", "play p.play:1: tap-object: an object path starts with its root's name: write Ball"},
        {"tap-object /Level/Ball+1,0\n",
         "play p.play:1: tap-object: an object path starts with its root's name: write Level/Ball+1,0"},
        {"drag-object A -> /B/ frames 3\n",
         "play p.play:1: drag-object: an object path starts with its root's name: write B"},
        {"tap-element /Hud\n", "play p.play:1: tap-element: an object path starts with its root's name: write Hud"},
        {"wait-drawn element /Hud/Score\n",
         "play p.play:1: wait-drawn: an object path starts with its root's name: write Hud/Score"},
        {"expect-drawn element /Hud\n",
         "play p.play:1: expect-drawn: an object path starts with its root's name: write Hud"},
        {"invoke /Hud#Hud.OnGUI\n",
         "play p.play:1: invoke: an object path starts with its root's name: write Hud#Hud.OnGUI"},
        {"shot /menu\n", "play p.play:1: a regular expression is not closed with /"},
        {"wait-log /a/b\n", "play p.play:1: a blank must follow a"},
        {"tap-object /\n", "play p.play:1: a regular expression is not closed with /"},
        // A name with a space written without its quotes.
        {"tap-object Main Camera\n",
         "play p.play:1: tap-object: unexpected Camera (a name with spaces is written in quotes: \"Main Camera\")"},
        {"tap-element Score Label\n",
         "play p.play:1: tap-element: unexpected Label (a name with spaces is written in quotes: \"Score Label\")"},
        {"load-level Level 2\n",
         "play p.play:1: load-level: unexpected 2 (a name with spaces is written in quotes: \"Level 2\")"},
    };
    for (const auto& c : cases)
    {
        // The expected text alone does not tell which script was parsed, as several cases share
        // the same message; the trace adds the script to a failure.
        SCOPED_TRACE(c.script);
        const std::string error = Refusal(c.script);
        // rfind with position 0 can match at the very start or not at all, which makes it a
        // starts-with test. An error that merely contains the expected text further on gives npos
        // and fails.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// Every number argument is read one way: above what it may be, it is called
// too large with the most it may be (never "at least"), however many digits
// it has; the most itself is taken.
TEST(PlayScriptTest, NumbersTooLargeAreCalledTooLargeWithTheMost)
{
    // Three limits are in play: 10000000 for frame counts, coordinates and other plain numbers,
    // 9999999 for counts of objects, 999999 for occurrences. Some cases lie one past the limit
    // (10000001, 1000000); others overflow 32 bits (99999999999), 64 bits (the one with 23 digits)
    // or a double (1e400), where a conversion that wraps, saturates or fails must still end in the
    // same message.
    const struct
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 99999999999\n", "wait: the frame count 99999999999 is too large: at most 10000000"},
        {"wait 10000001\n", "wait: the frame count 10000001 is too large: at most 10000000"},
        {"wait-log /a/ max 99999999999999999999999\n",
         "wait-log: the frame count 99999999999999999999999 is too large: at most 10000000"},
        {"wait-drawn \"a\" max 20000000\n", "wait-drawn: the frame count 20000000 is too large: at most 10000000"},
        {"drag 1,1 -> 2,2 frames 99999999999\n", "drag: the frame count 99999999999 is too large: at most 10000000"},
        {"drag-object A -> B frames 99999999999\n",
         "drag-object: the frame count 99999999999 is too large: at most 10000000"},
        {"time-frames crowd 99999999999\n", "time-frames: the frame count 99999999999 is too large: at most 10000000"},
        {"wait-count Walker 99999999999\n", "wait-count: the count of objects 99999999999 is too large: at most 9999999"},
        {"wait-count Walker 3 max 99999999999\n",
         "wait-count: the frame count 99999999999 is too large: at most 10000000"},
        {"tap-text \"Play\" #99999999999\n", "tap-text: the occurrence #K 99999999999 is too large: at most 999999"},
        {"tap-style button #1000000\n", "tap-style: the occurrence #K 1000000 is too large: at most 999999"},
        {"tap 99999999999,5\n", "tap: the number 99999999999 is too large: at most 10000000"},
        {"tap 5,1e400\n", "tap: the number 1e400 is too large: at most 10000000"},
        {"drag 1,1 -> 2,2e7 frames 3\n", "drag: the number 2e7 is too large: at most 10000000"},
        {"tap-object Spot1+99999999,0\n", "tap-object: the number 99999999 is too large: at most 10000000"},
        {"expect-drawn \"a\" rect 0,0,99999999,1\n", "expect-drawn: the number 99999999 is too large: at most 10000000"},
        {"expect-drawn \"a\" rect 0,0,1,1 within 1e9\n", "expect-drawn: the number 1e9 is too large: at most 10000000"},
        {"invoke Probe#Unit.Go 1e300\n", "invoke: the number 1e300 is too large: at most 10000000"},
        {"expect-sizes 44 1e8\n", "expect-sizes: the number 1e8 is too large: at most 10000000"},
    };
    // Compares the whole message, unlike the table of faulty lines, so the number must be quoted
    // back as it was written: 1e400 stays "1e400" and is not reported as infinity.
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.script), std::string("play p.play:1: ") + c.error);
    // The other side of the boundary: each limit itself is accepted, and for a coordinate the same
    // size below zero as well.
    PlayScript script = Parse("wait 10000000\nwait-count Walker 9999999\ntap-text \"Play\" #999999\n"
                              "tap 10000000,-10000000\n");
    ASSERT_EQ(script.commands.size(), 4u);
    EXPECT_EQ(script.commands[0].frames, 10000000);
    EXPECT_EQ(script.commands[1].count, 9999999);
    EXPECT_EQ(script.commands[2].occurrence, 999999);
    // Exact comparison is sound here: whole numbers up to 16777216 fit a float without rounding.
    EXPECT_EQ(script.commands[3].point.y, -10000000.0f);
}

// A script is UTF-8: the byte-order mark of another encoding is refused
// naming it, a line holding a byte that starts no well-formed sequence (or
// a zero byte, as UTF-16 without its mark has) naming the byte and its
// column; comments count, as they are text of the file too.
TEST(PlayScriptTest, AScriptNotInUTF8IsRefusedNamingTheEncodingOrTheByte)
{
    using namespace std::string_literals;
    // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, FF FE, so the longer
    // mark has to be tried first or that case would be named UTF-16. The later cases are a stray
    // Latin-1 byte, an overlong form (C0 AF), a surrogate (ED A0 80), a sequence cut short (E2 82,
    // before a quote and at the end of the script) and a value past the last code point (F4 90 80
    // 80).
    const struct
    {
        // A std::string built from s literals, because these scripts hold zero bytes and a const
        // char* would end at the first one. The digit 1 is spelled \x31 since "\0" followed by 1
        // would be read as a single octal escape.
        std::string script;
        const char* error;
    } cases[] = {
        {"\xFF\xFEw\0a\0i\0t\0 \0\x31\0"s,
         "play p.play:1: the script is UTF-16 (little-endian, byte-order mark FF FE); play scripts are UTF-8 text"},
        {"\xFE\xFF\0w\0a"s,
         "play p.play:1: the script is UTF-16 (big-endian, byte-order mark FE FF); play scripts are UTF-8 text"},
        {"\xFF\xFE\0\0w\0\0\0"s,
         "play p.play:1: the script is UTF-32 (little-endian, byte-order mark FF FE 00 00); play scripts are UTF-8 text"},
        {"\0\0\xFE\xFF\0\0\0w"s,
         "play p.play:1: the script is UTF-32 (big-endian, byte-order mark 00 00 FE FF); play scripts are UTF-8 text"},
        {"w\0a\0i\0t\0"s, "play p.play:1: the line is not UTF-8 text: byte 0x00 at column 2 (a zero byte: UTF-16 text?)"},
        {"wait 1\nwait-log /caf\xE9/\n"s, "play p.play:2: the line is not UTF-8 text: byte 0xE9 at column 14"},
        {"# caf\xE9\nwait 1\n"s, "play p.play:1: the line is not UTF-8 text: byte 0xE9 at column 6"},
        {"type \"\xC0\xAF\"\n"s, "play p.play:1: the line is not UTF-8 text: byte 0xC0 at column 7"},
        {"type \"\xED\xA0\x80\"\n"s, "play p.play:1: the line is not UTF-8 text: byte 0xED at column 7"},
        {"type \"\xE2\x82\"\n"s, "play p.play:1: the line is not UTF-8 text: byte 0xE2 at column 7"},
        {"type \"\xE2\x82"s, "play p.play:1: the line is not UTF-8 text: byte 0xE2 at column 7"},
        {"type \"\xF4\x90\x80\x80\"\n"s, "play p.play:1: the line is not UTF-8 text: byte 0xF4 at column 7"},
    };
    // Columns count from 1 and point at the first byte of the bad sequence: type, a blank and the
    // opening quote take six bytes, so the byte after them is column 7. In a UTF-16 "w" without a
    // mark the zero byte is column 2.
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.script), c.error);
    // Two, three and four bytes, and the largest code point.
    PlayScript script = Parse("type \"\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"\n");
    ASSERT_EQ(script.commands.size(), 1u);
    // The text comes through byte for byte. Its last four bytes, F4 8F BF BF, are U+10FFFF; the
    // next value, F4 90 80 80, is among the refused cases above.
    EXPECT_EQ(script.commands[0].text, "\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
}

TEST(PlayScriptTest, ArgumentsReachTheirFields)
{
    PlayScript script = Parse("# a menu run\n"
                              "wait-log /Wave (\\d+)\\/2/ # trailing comment\n"
                              "wait-drawn style ${texts.play}Button max ${limits.frames}\n"
                              "tap-text \"Say \\\"${texts.play}\\\" \\\\ go\" #2\n"
                              "tap-object \"CameraRig/Main Camera\" -3.5,2\n"
                              "drag-object Spot1 -> Spot1-14,0 frames 8\n"
                              "tap-object Walker-Runner-0+-1,2\n"
                              "expect-no-errors allow /Odd/ /Late/\n"
                              "expect-prefs #profile|curr \"Pat Doe\"\n"
                              "expect-drawn element HUD/Money rect 5,5,50,20 within 1.5 font HudSmall\n"
                              "tap 30,15\n"
                              "drag 300,60 -> 180.5,40 frames 12\n");
    // Twelve lines, one of them a comment, give eleven commands. Asserted, because the references
    // below would index past the end otherwise.
    ASSERT_EQ(script.commands.size(), 11u);

    const PlayCommand& waitLog = script.commands[0];
    EXPECT_EQ(waitLog.line, 2);
    // The escaped slash does not close the expression, and the source keeps its backslash; the
    // closing slash and the trailing comment are gone.
    EXPECT_EQ(waitLog.pattern.source, "Wave (\\d+)\\/2");
    // The pattern is searched for within the line, not matched against all of it: " started" may
    // follow. The kept \/ matches a plain slash.
    EXPECT_TRUE(waitLog.pattern.Matches("Wave 3/2 started"));
    EXPECT_FALSE(waitLog.pattern.Matches("Wave x/2"));
    // No max was written, so the default wait applies.
    EXPECT_EQ(waitLog.frames, kPlayDefaultWaitFrames);

    const PlayCommand& waitDrawn = script.commands[1];
    EXPECT_EQ(waitDrawn.target.kind, PlayDrawnTarget::kStyle);
    // A constant is also replaced inside an unquoted word: ${texts.play}Button becomes PlayButton.
    EXPECT_EQ(waitDrawn.target.value, "PlayButton");
    EXPECT_EQ(waitDrawn.frames, 40);

    const PlayCommand& tapText = script.commands[2];
    EXPECT_EQ(tapText.target.kind, PlayDrawnTarget::kText);
    EXPECT_EQ(tapText.target.value, "Say \"Play\" \\ go");
    // A # with a number directly after it is the occurrence to pick; the # followed by a blank on
    // the wait-log line starts a comment.
    EXPECT_EQ(tapText.occurrence, 2);

    const PlayCommand& tapCamera = script.commands[3];
    EXPECT_EQ(tapCamera.from.path, "CameraRig/Main Camera");
    // Here the offset is a word of its own after the quoted path; in the drag below it is attached
    // to the name. Both end up in the same field.
    EXPECT_FLOAT_EQ(tapCamera.from.offset.x, -3.5f);
    EXPECT_FLOAT_EQ(tapCamera.from.offset.y, 2.0f);

    const PlayCommand& drag = script.commands[4];
    EXPECT_EQ(drag.from.path, "Spot1");
    // A place written without an offset gets zero.
    EXPECT_FLOAT_EQ(drag.from.offset.x, 0.0f);
    EXPECT_EQ(drag.to.path, "Spot1");
    // Spot1-14,0 splits before the minus sign, which stays with the number.
    EXPECT_FLOAT_EQ(drag.to.offset.x, -14.0f);
    EXPECT_EQ(drag.frames, 8);

    // A dash inside a name is part of it; the last signed X,Y is the offset.
    const PlayCommand& tapWalker = script.commands[5];
    // In Walker-Runner-0+-1,2 the plus separates name and offset, and the minus belongs to the
    // number. Splitting at the last sign instead would leave a path ending in "+".
    EXPECT_EQ(tapWalker.from.path, "Walker-Runner-0");
    EXPECT_FLOAT_EQ(tapWalker.from.offset.x, -1.0f);
    EXPECT_FLOAT_EQ(tapWalker.from.offset.y, 2.0f);

    const PlayCommand& noErrors = script.commands[6];
    // Both expressions after allow are collected, in the order written; the size is asserted since
    // the second is used next.
    ASSERT_EQ(noErrors.allowed.size(), 2u);
    EXPECT_TRUE(noErrors.allowed[1].Matches("Late start"));

    const PlayCommand& prefs = script.commands[7];
    // An unquoted word may begin with # when text follows directly; treating it as a comment would
    // lose both the key and its value.
    EXPECT_EQ(prefs.text, "#profile|curr");
    EXPECT_EQ(prefs.value, "Pat Doe");

    const PlayCommand& drawn = script.commands[8];
    EXPECT_EQ(drawn.target.kind, PlayDrawnTarget::kElement);
    EXPECT_EQ(drawn.target.value, "HUD/Money");
    // Tells a command with a rect apart from one without; the four numbers are X,Y,W,H, so 50 is
    // the width.
    EXPECT_TRUE(drawn.hasRect);
    EXPECT_FLOAT_EQ(drawn.rect.width, 50.0f);
    EXPECT_FLOAT_EQ(drawn.tolerance, 1.5f);
    EXPECT_EQ(drawn.font, "HudSmall");

    EXPECT_FLOAT_EQ(script.commands[9].point.x, 30.0f);
    EXPECT_FLOAT_EQ(script.commands[9].point.y, 15.0f);

    const PlayCommand& screenDrag = script.commands[10];
    // A drag between screen points fills point and toPoint, whereas drag-object fills from and to
    // with paths and offsets.
    EXPECT_FLOAT_EQ(screenDrag.point.x, 300.0f);
    EXPECT_FLOAT_EQ(screenDrag.point.y, 60.0f);
    EXPECT_FLOAT_EQ(screenDrag.toPoint.x, 180.5f);
    EXPECT_FLOAT_EQ(screenDrag.toPoint.y, 40.0f);
    EXPECT_EQ(screenDrag.frames, 12);
}

// An invocation is PATH#Class.Method with at most one argument. The kind of argument says which of
// number, text or component was filled, so the checks look at the kind before the value.
TEST(PlayScriptTest, InvokeNamesAMethodAndItsArgument)
{
    PlayScript script = Parse("invoke Walk/Probe#PathFollower.Stop\n"
                              "invoke \"Camera Rig/Main#Units.Unit.SetSpeed\" -2.5\n"
                              "invoke Hud#Texts.Show \"a #1 \\\"text\\\"\"\n"
                              "invoke Walk/Probe#PathFollower.GoToNode @Walk/W2#PathNode\n");
    ASSERT_EQ(script.commands.size(), 4u);

    const PlayInvocation& stop = script.commands[0].invocation;
    EXPECT_EQ(stop.target.path, "Walk/Probe");
    EXPECT_EQ(stop.target.className, "PathFollower");
    EXPECT_EQ(stop.method, "Stop");
    // An explicit kind marks the missing argument, which keeps it distinct from the number 0 or an
    // empty text.
    EXPECT_EQ(stop.argument, PlayInvocation::kNoArgument);

    // A quoted name may hold blanks; the class may be qualified.
    const PlayInvocation& speed = script.commands[1].invocation;
    EXPECT_EQ(speed.target.path, "Camera Rig/Main");
    // The method is what follows the last dot, so Units.Unit.SetSpeed gives the class Units.Unit
    // and the method SetSpeed. The quotes enclose the whole target, not just the path with the
    // blank.
    EXPECT_EQ(speed.target.className, "Units.Unit");
    EXPECT_EQ(speed.method, "SetSpeed");
    EXPECT_EQ(speed.argument, PlayInvocation::kNumber);
    EXPECT_DOUBLE_EQ(speed.number, -2.5);

    const PlayInvocation& show = script.commands[2].invocation;
    EXPECT_EQ(show.argument, PlayInvocation::kText);
    // Within quotes # is ordinary text: it starts neither a comment nor an occurrence.
    EXPECT_EQ(show.text, "a #1 \"text\"");

    const PlayInvocation& go = script.commands[3].invocation;
    EXPECT_EQ(go.argument, PlayInvocation::kComponent);
    EXPECT_EQ(go.component.path, "Walk/W2");
    // A component argument has no method, so everything after its # is the class; the leading @ is
    // not part of the path.
    EXPECT_EQ(go.component.className, "PathNode");
}

// Patterns match in time linear in the line: a nested repetition that
// backtracking tries in exponentially many ways, over a line that fails it,
// and a long line (a stack trace) matched whole.
TEST(PlayScriptTest, PatternsMatchLongLinesWholeInLinearTime)
{
    // No time is measured: a matcher whose cost explodes would show as a test that does not
    // finish. The first pattern nests two repetitions; the other two are anchored at both ends, so
    // they have to account for the entire line.
    PlayScript script = Parse("wait-log /(.*)*x/\nwait-log /^E(x|y)*$/\nwait-log /^E(x|y)*z$/\n");
    const std::string longLine = "E" + std::string(200000, 'y');
    // The line holds no x, so the search has to fail after trying everything; the next check
    // appends an x at the very end, which is found only if the whole line is read.
    EXPECT_FALSE(script.commands[0].pattern.Matches(longLine));
    EXPECT_TRUE(script.commands[0].pattern.Matches(longLine + "x"));
    EXPECT_TRUE(script.commands[1].pattern.Matches(longLine));
    // Differs from the second pattern by the z before the end, which the line lacks.
    EXPECT_FALSE(script.commands[2].pattern.Matches(longLine));
}

// A byte-order mark before the first line, as some editors write, is no
// part of its command; the lines keep their numbers.
TEST(PlayScriptTest, AByteOrderMarkStartingTheScriptIsSkipped)
{
    PlayScript script = Parse("\xEF\xBB\xBFwait 2\nwait-log /^\xC3\xA9t\xC3\xA9$/\n");
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].name, "wait");
    EXPECT_EQ(script.commands[0].line, 1);
    EXPECT_EQ(script.commands[0].frames, 2);
    // The script's bytes are matched as they are, UTF-8 against UTF-8.
    EXPECT_TRUE(script.commands[1].pattern.Matches("\xC3\xA9t\xC3\xA9"));
    // Accented letters are not folded to their plain ones.
    EXPECT_FALSE(script.commands[1].pattern.Matches("ete"));
}

TEST(PlayScriptTest, ConstantsAreSectionsOfValues)
{
    PlayConstants constants;
    std::string error;
    ASSERT_TRUE(ParsePlayConstants(R"({"tags": {"walker": "Walker", "count": 3, "on": true,
                                        "styles": ["A"], "deep": {"step": 0.5}}, "version": 2})",
                                   constants, error))
        << error;
    // Nested sections join their names with dots, and numbers and booleans become text as written.
    // The array "styles" and the top-level "version", which lies in no section, are left out
    // without failing the parse.
    const PlayConstants expected = {
        {"tags.walker", "Walker"}, {"tags.count", "3"}, {"tags.on", "true"}, {"tags.deep.step", "0.5"}};
    // Compares the complete set, so an entry that should have been left out fails the test as much
    // as a missing one.
    EXPECT_EQ(constants, expected);

    // Empty input, a root that is an array or a text, and an object lacking its last brace: the
    // root has to be one complete object.
    for (const char* bad : {"", "[1, 2]", "{\"tags\": {\"a\": 1}", "\"text\""})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParsePlayConstants(bad, constants, error));
    }
}

// wait-count takes a tag and a count of objects (0 waits for them all to
// go), time-frames a name and a count of frames (their faults are in the
// table above).
TEST(PlayScriptTest, WaitCountAndTimeFramesTakeTheirNamesAndNumbers)
{
    PlayScript script = Parse("wait-count ${tags.walker} 40 max 600\n"
                              "wait-count Walker 0\n"
                              "time-frames crowd 120\n");
    ASSERT_EQ(script.commands.size(), 3u);
    EXPECT_EQ(script.commands[0].text, "Walker");
    EXPECT_EQ(script.commands[0].count, 40);
    EXPECT_EQ(script.commands[0].frames, 600);
    // Zero is a valid count of objects, while a frame count of 0 is refused.
    EXPECT_EQ(script.commands[1].count, 0);
    EXPECT_EQ(script.commands[1].frames, kPlayDefaultWaitFrames);
    EXPECT_EQ(script.commands[2].text, "crowd");
    // For time-frames this is the required number of frames to time, not a limit on waiting as max
    // is for wait-count above.
    EXPECT_EQ(script.commands[2].frames, 120);
}

TEST(PlayScriptTest, ExpectSizesTakesTheLeastSideAndFontInPixels)
{
    PlayScript script = Parse("expect-sizes 44 11\nexpect-sizes 43.5 ${limits.frames}\n");
    ASSERT_EQ(script.commands.size(), 2u);
    // Exact comparison works because 44, 11, 43.5 and 40 are all representable in a float.
    EXPECT_EQ(script.commands[0].leastPixels, 44.0f);
    EXPECT_EQ(script.commands[0].leastFontPixels, 11.0f);
    EXPECT_EQ(script.commands[1].leastPixels, 43.5f);
    // The second number comes from the constant's text "40", so a constant can stand where a
    // number is expected.
    EXPECT_EQ(script.commands[1].leastFontPixels, 40.0f);
}
} // namespace
