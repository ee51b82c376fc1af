#include "Runtime/GUI/GUIClasses.h"

#include "Runtime/Filters/Misc/Font.h"

void RegisterGUIClasses()
{
    Font::RegisterClassStub();
    GUITexture::RegisterClassStub();
    GUIText::RegisterClassStub();
    GUIElement::RegisterClassStub();
}
