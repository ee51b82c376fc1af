#pragma once
// The shell's entry points into the touch layer. The input frame number
// counts repaints: touch events between two repaints carry the current one.
// Touch slots, the accelerometer queue and the mouse emulation arrive with
// the input layer; these are the steps the start-up, the repaint and the
// shutdown call in the meantime.

// Start-up: the input frame number becomes 1.
void InputStart();
// Before each player loop the shell runs while not paused: closes the
// input frame.
void TouchesEndFrame();
// Player shutdown.
void InputShutdown();
unsigned GetInputFrameNumber();

// Hooks of the platform input that do nothing on this platform: level loading
// and scripts reset the axes through the first, pause changes call the second.
void ResetInputAxes();
void PauseInputHook();
