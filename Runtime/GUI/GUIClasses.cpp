#include "Runtime/GUI/GUIClasses.h"

#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement)
IMPLEMENT_OBJECT_CLASS(GUITexture)
IMPLEMENT_OBJECT_CLASS(GUIText)

void RegisterGUIClasses()
{
    Font::RegisterClassStub();
    GUITexture::RegisterClassStub();
    GUIText::RegisterClassStub();
    GUIElement::RegisterClassStub();
}
