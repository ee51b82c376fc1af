#pragma once
// Start-up and teardown of the shader subsystem's process-wide state: the
// shader library with its global property set and default texture
// environments. Graphics start-up initialises it before the class
// callbacks; quit-time teardown releases it after them.

// The first call starts the library; later calls do nothing.
void InitializeShaderSystem();
// Cleans the library up; a later InitializeShaderSystem starts it again.
void ReleaseShaderSystem();
