/*
 * Gathers the class registrations of the object model into one call, so that a program enters the
 * whole group through RegisterBaseClasses; the function keeps no state, gives back no result and
 * leaves the actual registering to each class's own stub.
 */
#include "Runtime/BaseClasses/BaseClassesRegistration.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"

void RegisterBaseClasses()
{
    GameObject::RegisterClassStub();
    Component::RegisterClassStub();
    LevelGameManager::RegisterClassStub();
    GlobalGameManager::RegisterClassStub();
    Behaviour::RegisterClassStub();
    GameManager::RegisterClassStub();
    Filter::RegisterClassStub();
    Pipeline::RegisterClassStub();
    EditorExtension::RegisterClassStub();
    TextAsset::RegisterClassStub();
    NotificationManager::RegisterClassStub();
    TagManager::RegisterClassStub();
    NamedObject::RegisterClassStub();
}
