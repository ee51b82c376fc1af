#pragma once
// Small movies made with the libraries' own encoders: solid-colour frames and
// a sine tone, for the movie tests, the benchmark and the fuzz corpus's seed
// (tools/MovieFixture writes one from the command line).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MovieFixture
{
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    // One solid RGB colour per frame; the movie lasts as many frames.
    std::vector<std::array<uint8_t, 3>> frameColors;
    // A band of another colour down the left edge of every frame, this many
    // pixels wide (0: none), so that a picture shows how it was scaled.
    int stripeWidth = 0;
    std::array<uint8_t, 3> stripeColor = {{255, 255, 255}};
    // Grain over the brightness of every frame (a different pattern each
    // frame), so that the pictures cost what filmed ones cost to code.
    bool grain = false;
    // The tone under the whole movie; 0 writes no sound.
    double toneFrequency = 440.0;
    int sampleRate = 44100;
    // False writes the sound alone (a file with no picture).
    bool withVideo = true;
    // "mp4" (MPEG-4 video, AAC sound) or "avi" (MPEG-4 video, 16-bit PCM sound).
    std::string container = "mp4";
};

// False with the reason in error.
bool WriteMovieFixture(const std::string& path, const MovieFixture& movie, std::string& error);
// The same movie as bytes (written through a temporary file).
bool EncodeMovieFixture(const MovieFixture& movie, std::vector<uint8_t>& bytes, std::string& error);
