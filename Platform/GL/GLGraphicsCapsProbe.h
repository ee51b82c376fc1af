#pragma once
// What only the live OpenGL ES 1.1 context can tell the capability record:
// its name strings and which 16-bit colour formats a frame buffer can render
// into. Runs through the engine's GL table (so a recording table can stand in
// for the driver); GfxDevice::ReadCapabilities calls it once the context is
// current, before the device exists.

struct GraphicsCaps;

// Reads the vendor, renderer and version strings (the renderer names the
// device) and tests the 5-6-5, 4-4-4-4 and 5-5-5-1 formats (render-texture
// formats 4, 5, 6) as 8 x 8 colour attachments beside an 8 x 8 16-bit depth
// buffer, restoring the frame-buffer and render-buffer bindings it found and
// deleting every object it made. False, with the reason reported, when no
// context answers; the record is then left as it was.
bool ProbeGraphicsCaps(GraphicsCaps& caps);
