#pragma once
// Test-only internal calls that read what the renderer and particle script
// calls stored natively (packed colours, stored references, the flare
// manager's entries, the last skinning pass).

// Registers the NivexTests.RendererNative calls.
void RegisterRendererTestInternalCalls();
