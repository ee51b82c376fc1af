#pragma once
// Whether the device runs GPU programs. This fixed-function OpenGL ES 1.1
// device runs none, so the program loader never keeps a sub-program and
// passes that declare programs are unsupported.

bool CanUseGpuPrograms();
