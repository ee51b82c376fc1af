#include "Runtime/Startup/EngineClassRegistration.h"

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GUI/GUIClasses.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Input/InputClasses.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Network/NetworkClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"

enum { kEngineMaxClassID = 200 };

void RegisterEngineClasses()
{
    Object::SetMaxClassID(kEngineMaxClassID);
    RegisterBaseClasses();
    RegisterGameCodeClasses();
    RegisterGraphicsClasses();
    RegisterInputClasses();
    RegisterMiscClasses();
    RegisterMonoClasses();
    RegisterShadersClasses();
    RegisterCameraClasses();
    RegisterFiltersClasses();
    RegisterGUIClasses();
    RegisterAnimationClasses();
    RegisterDynamicsClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
    // The one service without classes of its own.
    InstallOnScreenKeyboardHooks();
    // The internal calls and the records they share with scripts.
    RegisterScriptBindings();
}

void CallEngineClassRegistration()
{
    RegisterEngineClasses();
}

void InitializeEngineClassRegistry()
{
    CallEngineClassRegistration();
    Object::SetupClassRegistry();
    // Numbered before any class init callback registers a message handler.
    GameObject::NumberMessageIdentifiers();
    FillGlobalManagerClassIDs(GetGlobalManagerTable());
    RegisterDefaultTags();
}

void InitializeEngineClassCallbacks()
{
    Object::CallClassInitCallbacks();
    // The init callbacks have registered their message handlers; the table is built once from them.
    GameObject::BuildClassMessageTable();
}
