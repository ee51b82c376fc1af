// Writes the seed corpus of the movie fuzz target with the project's own
// fixture writer over FFmpeg's encoders:
//   build/fuzz/write_movie_corpus fuzz/corpus/MovieDecode
// Tiny movies in both containers the writer knows, one without sound, and
// the first of them cut short and with its middle overwritten.

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Movie/MovieFixtureWriter.h"
#include "Runtime/Utilities/File.h"

namespace
{
bool Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    if (bytes.empty() || !WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    CreateDirectoryRecursive(folder);
    MovieFixture movie;
    movie.width = 16;
    movie.height = 16;
    movie.framesPerSecond = 10;
    movie.frameColors = {{{200, 40, 40}}, {{40, 200, 40}}};
    movie.toneFrequency = 440.0;
    movie.sampleRate = 8000;
    bool ok = true;
    std::string error;
    std::vector<uint8_t> mp4, avi, silent;
    ok = EncodeMovieFixture(movie, mp4, error) && ok;
    movie.container = "avi";
    ok = EncodeMovieFixture(movie, avi, error) && ok;
    movie.container = "mp4";
    movie.toneFrequency = 0.0;
    ok = EncodeMovieFixture(movie, silent, error) && ok;
    if (!ok)
    {
        std::fprintf(stderr, "cannot encode the movies: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> truncated(mp4.begin(), mp4.begin() + mp4.size() / 2);
    std::vector<uint8_t> overwritten = mp4;
    for (size_t i = overwritten.size() / 3; i < overwritten.size() * 2 / 3; ++i)
        overwritten[i] = uint8_t(i * 131u + 7u);
    ok = Save(folder, "tiny.mp4", mp4) && ok;
    ok = Save(folder, "tiny.avi", avi) && ok;
    ok = Save(folder, "silent.mp4", silent) && ok;
    ok = Save(folder, "truncated.mp4", truncated) && ok;
    ok = Save(folder, "overwritten.mp4", overwritten) && ok;
    return ok ? 0 : 1;
}
