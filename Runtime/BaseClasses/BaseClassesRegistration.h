#pragma once
// Registers the object-model classes: the bases, game objects and
// components, the tag and notification managers and text assets.
void RegisterBaseClasses();
