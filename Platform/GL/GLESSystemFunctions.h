#pragma once
// The engine's GL table over the system's OpenGL ES 1.1 library: core entry
// points from libGLESv1_CM, extension entry points from eglGetProcAddress.

struct GLESFunctions;

// Filled once, on first use; entries of extensions EGL does not know are null.
const GLESFunctions& SystemGLESFunctions();

// Makes the system's table the engine's (wrapped in the checking table when
// asked: debug builds and tests) and installs the capability probe that
// reads the live context.
void InstallSystemGLES(bool checking);
