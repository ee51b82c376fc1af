#pragma once
// A graphics device on a headless surface, for programs without a window
// (fuzz targets, benchmarks): the surface is made current, the system GL
// table installed without the checking table, and the device created and
// installed as start-up does.

class GfxDevice;
class EGLHeadlessSurface;

// Null, with nothing installed, when no headless context can be made.
GfxDevice* CreateHeadlessGfxDevice(EGLHeadlessSurface& surface, int width, int height);
