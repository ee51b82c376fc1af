#pragma once
// Two-dimensional gradient noise (improved noise in the plane z = 0). The
// absolute values of the coordinates are used, so the noise is mirrored about
// both axes: (-x, y) gives the same value as (x, y).

// Roughly within [-0.69, 0.79]; exactly 0 at integer coordinates.
float PerlinNoise2D(float x, float y);
// PerlinNoise2D rescaled as (noise + 0.69) / 1.483, roughly into [0, 1];
// what the scripts' Mathf.PerlinNoise returns.
float PerlinNoise01(float x, float y);
