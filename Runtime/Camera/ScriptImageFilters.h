#pragma once
// Script components' OnRenderImage as filters of the camera on their game
// object: each script is one entry of the camera's chain, ordered by its
// place among the game object's components.

// Fills the script components' filter entries; the cameras' registration calls it.
void InstallScriptImageFilters();
