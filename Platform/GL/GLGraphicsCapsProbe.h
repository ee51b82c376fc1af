#pragma once
// Fills the graphics capability record from the OpenGL ES 1.1 context that is
// current on the calling thread.

struct GraphicsCaps;

// Reads the context's vendor, renderer and version strings and tests which
// of the 5-6-5, 4-4-4-4 and 5-5-5-1 colour formats a frame buffer can render
// into. Values an ES 1.1 context cannot tell (video memory, shader level,
// image-effect level, device and vendor IDs) keep the record's defaults.
// False, with the reason reported, when no context is current; the record
// is then left as it was.
bool ProbeGraphicsCaps(GraphicsCaps& caps);
