/*
 * Turns the command line into a PlayerOptions and prints the usage text. The scan goes through the
 * arguments once, left to right; an option that takes a value pulls it from the next argument
 * through one shared lambda, which moves the scan's index on, and number values then pass through
 * small strict parsers. The first argument that cannot be taken ends the scan with false and a
 * reason in the error string, which main prints ahead of the usage. The usage is fixed text for
 * the options followed by a list built from the play command table, so a new option has to be
 * added both to the scan and to that text.
 */
#include "app/PlayerOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/PlayScript.h"

namespace
{
// Keeps the first reason (a missing value) over the general one.
bool Fail(std::string& error, const char* reason)
{
    // The caller's error string has to come in empty: a text already in it would be kept and
    // reported in place of the real reason.
    if (error.empty())
        error = reason;
    // The result is false in every case, so a branch can set its reason and leave the scan in one
    // return statement.
    return false;
}

// Takes a decimal number from minimum to 1000000000 and leaves value untouched when it refuses.
// The whole text has to be the number: "12x" stops strtol at the x and is refused.
bool ParseInt(const std::string& text, int minimum, int& value)
{
    // strtol sets errno on overflow but does not clear it on success, so an old error left there
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol then leaves end on the terminating zero and
    // returns 0, which looks like a complete number. The upper limit also keeps the cast below
    // within int where long is wider.
    if (text.empty() || *end != '\0' || errno != 0 || parsed < minimum || parsed > 1000000000L)
        return false;
    value = int(parsed);
    return true;
}

// Takes the full range of 32 unsigned bits, which ParseInt cannot hold. It reads into a wider type
// first, so 4294967296 is seen as too large and refused instead of wrapping to 0.
bool ParseSeed(const std::string& text, uint32_t& value)
{
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a leading minus sign and negates in unsigned arithmetic:
    // "-18446744073709551615" would come out as 1 and pass the range test, hence the look at the
    // first character.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || parsed > 0xFFFFFFFFull)
        return false;
    value = uint32_t(parsed);
    return true;
}

// The text in lines of at most width characters, each indented.
void PrintWrapped(const std::string& text, size_t indent, size_t width)
{
    // Reading word by word drops the text's own line breaks and runs of blanks, so only the width
    // decides where lines end.
    std::istringstream words(text);
    std::string word, line;
    while (words >> word)
    {
        // The width counts the indent, and the 1 is the blank before the word. With indent 6 and
        // width 79, a line of 70 characters still takes a word of 2 (6 + 70 + 1 + 2 = 79), while a
        // word of 3 starts a new line. A word too long for any line is not split: it gets a line
        // to itself.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width)
        {
            // An empty string padded to the indent's width prints the leading blanks.
            std::printf("%*s%s\n", int(indent), "", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop prints a line only when the next word does not fit, so the last one is still
    // waiting here. Text without words prints nothing.
    if (!line.empty())
        std::printf("%*s%s\n", int(indent), "", line.c_str());
}

// Takes seconds above 0 and up to 1, leaving value untouched on refusal.
bool ParseSeconds(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    // strtod also reads "nan" and "inf". The test below is written as not above 0 because every
    // comparison with NaN is false, so "at most 0" would let it through; the upper limit stops
    // infinity.
    double parsed = std::strtod(text.c_str(), &end);
    // Above a second per frame the time manager clamps the step anyway.
    if (text.empty() || *end != '\0' || errno != 0 || !(parsed > 0.0) || parsed > 1.0)
        return false;
    value = parsed;
    return true;
}
} // namespace

// On false, options holds whatever was read before the bad argument and is not meant to be used.
// When an option with a single value is repeated, the last one wins.
bool ParsePlayerOptions(int argc, char** argv, const std::string& defaultDataFolder, PlayerOptions& options,
                        std::string& error)
{
    // Starting from the defaults keeps an object used before from carrying old settings into this
    // parse.
    options = PlayerOptions();
    options.dataFolder = defaultDataFolder;
    // A flag of its own, since comparing with the default would miss a folder given explicitly
    // under the default's name.
    bool dataFolderGiven = false;

    // Starts past the program's name. The index also moves inside the value lambda, so a value is
    // not looked at again as an option.
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        // Options with a value take it from the next argument.
        auto value = [&](std::string& out) {
            // This has to be tested before the read: argv ends in a null pointer, from which a
            // string cannot be made.
            if (i + 1 >= argc)
            {
                // Fail keeps this more exact reason: "--frames" as the last argument reports
                // "--frames needs a value", not the text about the count.
                error = argument + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like: "--play --headless" names a
            // script file "--headless" and does not turn headless on.
            out = argv[++i];
            return true;
        };
        std::string text;

        if (argument == "--help" || argument == "-h")
        {
            // The scan goes on, so a bad argument after --help still makes the parse fail, and
            // main then reports that error instead of ending with status 0.
            options.showHelp = true;
        }
        else if (argument == "--headless")
        {
            options.headless = true;
        }
        else if (argument == "--frames")
        {
            // The order matters here and in the branches below: value fills text, and the short
            // circuit keeps the parser from running when there was nothing to fill it with.
            if (!value(text) || !ParseInt(text, 1, options.frameCount))
                return Fail(error, "--frames needs a frame count of at least 1");
        }
        else if (argument == "--frame-time")
        {
            if (!value(text) || !ParseSeconds(text, options.fixedFrameTime))
                return Fail(error, "--frame-time needs seconds above 0 and at most 1");
        }
        else if (argument == "--size")
        {
            // Staying at npos covers both a missing value and a value without an x, so one test
            // below handles the two.
            size_t cross = std::string::npos;
            if (value(text))
                cross = text.find('x');
            // "320x480" splits at position 3 into "320" and "480". "x480" fails on its empty first
            // half and "320x480x2" on the trailing text of its second. The 8192 limits come last
            // because they read the numbers the parser has just stored.
            if (cross == std::string::npos || !ParseInt(text.substr(0, cross), 1, options.width) ||
                !ParseInt(text.substr(cross + 1), 1, options.height) || options.width > 8192 ||
                options.height > 8192)
                return Fail(error, "--size needs WIDTHxHEIGHT, each 1 to 8192");
        }
        else if (argument == "--screenshot")
        {
            int frame = 0;
            size_t colon = std::string::npos;
            // The first colon splits, so the file name may hold more of them: "12:a:b.png" is
            // frame 12 and the file "a:b.png".
            if (value(text))
                colon = text.find(':');
            if (colon == std::string::npos || !ParseInt(text.substr(0, colon), 1, frame) ||
                colon + 1 == text.size())
                return Fail(error, "--screenshot needs FRAME:FILE.png");
            // The frame is the key: options for different frames add up, while a second one for
            // the same frame replaces the first file name.
            options.screenshots[frame] = text.substr(colon + 1);
        }
        else if (argument == "--touches")
        {
            // An empty argument is refused like a missing one. Whether the file exists or can be
            // read is not looked at during the scan; the same goes for the other file and folder
            // options.
            if (!value(text) || text.empty())
                return Fail(error, "--touches needs a touch script file");
            options.touchScript = text;
        }
        else if (argument == "--play")
        {
            if (!value(text) || text.empty())
                return Fail(error, "--play needs a play script file");
            options.playScript = text;
        }
        else if (argument == "--shots")
        {
            if (!value(text) || text.empty())
                return Fail(error, "--shots needs a folder");
            options.shotsFolder = text;
        }
        else if (argument == "--seed")
        {
            if (!value(text) || !ParseSeed(text, options.seed))
                return Fail(error, "--seed needs a number from 0 to 4294967295");
            // Zero is a valid seed, so the number alone could not tell whether one was given.
            options.hasSeed = true;
        }
        else if (argument == "--prefs")
        {
            if (!value(text) || text.empty())
                return Fail(error, "--prefs needs a preferences file");
            options.prefsFile = text;
        }
        else if (argument == "--review-answer")
        {
            // The accepted words are decided in ParseReviewAnswer, while this message and the
            // usage text list them by hand, so the three have to change together. --social works
            // the same way with ParseSocialPolicy.
            if (!value(text) || !ParseReviewAnswer(text, options.reviewAnswer))
                return Fail(error, "--review-answer needs window, cancel, confirm or record");
        }
        else if (argument == "--url-log")
            options.logOpenedURLs = true;
        else if (argument == "--social")
        {
            if (!value(text) || !ParseSocialPolicy(text, options.socialPolicy))
                return Fail(error, "--social needs accept, deny or offline");
        }
        else if (argument == "--social-record")
        {
            if (!value(text) || text.empty())
                return Fail(error, "--social-record needs a file");
            options.socialRecordFile = text;
        }
        else if (argument == "--sound-file")
        {
            if (!value(text) || text.empty())
                return Fail(error, "--sound-file needs a WAV file");
            options.soundFile = text;
        }
        else if (!argument.empty() && argument[0] == '-')
        {
            // Reached only after every known option has been compared. A folder whose name starts
            // with a dash has to be written with a path in front, such as ./-data.
            error = "Unknown option " + argument;
            return false;
        }
        else if (dataFolderGiven)
        {
            error = "Only one data folder may be given";
            return false;
        }
        else
        {
            // The folder may stand anywhere among the options, before or after them.
            options.dataFolder = argument;
            dataFolderGiven = true;
        }
    }
    // Arguments are judged one by one and not against each other: --shots without --play passes,
    // for example.
    return true;
}

// Writes to standard output even when main shows it after an error, whose own line goes to
// standard error.
void PrintPlayerUsage(const char* program)
{
    // The text is itself the printf format, with program filling its one placeholder, so a literal
    // percent sign added to it has to be doubled.
    std::printf("Usage: %s [options] [data folder]\n"
                "\n"
                "Runs the game whose \"mainData\" is in the data folder (default: the sample\n"
                "data the build writes).\n"
                "\n"
                "Options:\n"
                "  --frames N            run N frames, then quit with status 0 (the frames\n"
                "                        of a playing movie count too)\n"
                "  --headless            render off screen, without a window\n"
                "  --screenshot N:FILE   write frame N (from 1, a playing movie's frames\n"
                "                        included) as a PNG file; may be repeated\n"
                "  --frame-time SECONDS  advance the clock by SECONDS each frame instead of\n"
                "                        following real time, so runs repeat exactly; frames\n"
                "                        then follow one another as fast as the machine\n"
                "                        allows instead of 30 a second\n"
                "  --size WxH            the screen's size in pixels (default 320x480)\n"
                "  --touches FILE        play the timed touch events of FILE, one a line:\n"
                "                        SECONDS FINGER began|moved|ended|cancelled X Y\n"
                "                        (window points, origin top left); an event is\n"
                "                        delivered before the first frame at or after its\n"
                "                        time, frame N (from 1) standing at N - 1 times the\n"
                "                        frame time (1/30 s without --frame-time); a line\n"
                "                        that cannot be read stops the start (status 1), an\n"
                "                        event off the window fails the run when its time\n"
                "                        comes (\"--touches FILE:LINE: ...\", status 3)\n"
                "  --play FILE           carry out the play script FILE, one command a line\n"
                "                        (below), then quit: status 0 when every line\n"
                "                        passed, 3 when one failed, 1 when the script cannot\n"
                "                        be parsed; each tap, load-level and wait-log match\n"
                "                        prints \"play FILE:LINE: frame F, T s, audio clock\n"
                "                        N\": its frame (from 1, as Time.frameCount), the\n"
                "                        wall-clock seconds since start-up and, while sound\n"
                "                        is on, the frames the sound output had mixed by\n"
                "                        then (the output's rate a second: 44100 with\n"
                "                        --sound-file); none on a silent run\n"
                "  --shots DIR           where the play script's shots go (default .)\n"
                "  --seed N              seed the scripts' random numbers with N, so that\n"
                "                        runs draw the same numbers\n"
                "  --prefs FILE          keep the preferences in FILE instead of the\n"
                "                        product's file in the user's data folder; one\n"
                "                        player per file: a second one on it says so and\n"
                "                        exits with status 1 before it reads it, as a\n"
                "                        player does whose file's folder takes no save;\n"
                "                        a run whose last save of the preferences failed\n"
                "                        (their changes kept by none) ends with status 4\n"
                "  --review-answer HOW   answer review prompts a frame after they are asked:\n"
                "                        window (a message box; Cancel without a window,\n"
                "                        the default), cancel, confirm (opens the store\n"
                "                        URL) or record (logs the prompt, answers nothing)\n"
                "  --url-log             log opened URLs (\"Open URL: <url>\") instead of\n"
                "                        handing them to the desktop\n"
                "  --social POLICY       how the local sharing client answers a log-in:\n"
                "                        accept (default), deny or offline (no service)\n"
                "  --social-record FILE  append each shared post to FILE, one line a post:\n"
                "                        post, application id, message, link, caption\n"
                "                        (tab-separated; \\, tab, CR, LF escaped)\n"
                "                        a named pipe needs its reader there at start, and\n"
                "                        one that takes nothing for 2 s or leaves ends the\n"
                "                        record (the game plays on)\n"
                "  --sound-file FILE.wav write the mixed sound to FILE.wav (16-bit stereo,\n"
                "                        44100 Hz PCM) in place of a sound card, mixed\n"
                "                        after each frame for that frame's time: with\n"
                "                        --frame-time N frames make N x the frame time of\n"
                "                        sound, the same file on every run of one play;\n"
                "                        made or emptied by the first frame (a refused\n"
                "                        start leaves it as it was); a named pipe is\n"
                "                        streamed to (sizes unknown, 0xFFFFFFFF) and needs\n"
                "                        its reader there at start; a pipe's or device's\n"
                "                        reader that takes nothing for 2 s ends the file\n"
                "                        and the game plays on; /dev/stdout (the\n"
                "                        console's stream) holds the sound alone, the\n"
                "                        console's lines going to stderr for the run\n"
                "  --help                show this text\n",
                program);
    std::printf("\n"
                "Play script commands (--play): UTF-8 text, one a line, its arguments\n"
                "separated by blanks; # starts a comment; \"TEXT\" is quoted (\\\" and \\\\\n"
                "inside), /RE/ a regular expression; ${section.key} stands for that value\n"
                "of the data folder's constants.json; PATH is a game object's path\n"
                "from its root's name (Rig/Camera, never /Rig/Camera: a word starting\n"
                "with / is a regular expression); a name or path with spaces is quoted\n"
                "(\"Main Camera\"); a number above what its argument takes is refused as\n"
                "too large, with the most it takes:\n");
    // The commands come from the play script's own table, so one added there shows up here without
    // a change.
    for (const PlayCommandHelp& command : PlayCommandHelps())
    {
        // The blank is printed only when there is a syntax to follow it, so a command without
        // arguments leaves none at the line's end.
        std::printf("  %s%s%s\n", command.name, command.syntax[0] != '\0' ? " " : "", command.syntax);
        PrintWrapped(command.summary, 6, 79);
    }
}
