#pragma once
// The classes of cameras, lights and scene settings, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

void RegisterCameraClasses();

// The classes of this area that live in files of their own.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/Skybox.h"
