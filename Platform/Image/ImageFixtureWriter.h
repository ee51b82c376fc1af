#pragma once
// Encoded images made at test time with libpng's and libjpeg's own writers:
// the fixtures of the decoder tests and the seeds of the image fuzz corpus.
// Samples are given top row first, as the files store them.

#include <cstdint>
#include <vector>

struct PNGFixture
{
    int width = 1;
    int height = 1;
    int colorType = 2;  // PNG colour types: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Row after row of packed samples as the file holds them (16-bit samples big-endian).
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;      // RGB triples (colour type 3)
    std::vector<uint8_t> transparency; // tRNS: alpha per palette entry, or one 16-bit grey / RGB value
    double gamma = 0.0;                // written as gAMA when positive
};

struct JPEGFixture
{
    int width = 1;
    int height = 1;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    int quality = 95;
    bool progressive = false;
    std::vector<uint8_t> samples;  // width x components bytes per row
};

// Empty when the library refuses the description.
std::vector<uint8_t> WritePNGFixture(const PNGFixture& fixture);
std::vector<uint8_t> WriteJPEGFixture(const JPEGFixture& fixture);

// libpng's own simplified reader: the picture as 8-bit RGBA, top row first
// (the baseline our decoder is measured against).
bool ReadPNGWithSimplifiedReader(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba);
