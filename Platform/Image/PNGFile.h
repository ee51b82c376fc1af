#pragma once
// PNG files of RGBA pixels: screenshots of the rendering surface, and reading
// them back for checks.

#include <string>
#include <vector>

// Writes width x height RGBA pixels, top row first, 8 bits per channel.
// False (reported) on bad arguments or when the file cannot be written; a
// partly written file is removed.
bool WritePNGFile(const std::string& path, int width, int height, const unsigned char* rgba);

// Reads any PNG as 8-bit RGBA, top row first (grey, palette and 16-bit images
// are converted; opaque images get alpha 255). False (reported) when the
// file is missing or not a readable PNG; the outputs are then empty.
bool ReadPNGFile(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba);
