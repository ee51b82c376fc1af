#pragma once
// A small rectangle font of the printable codes for the text fuzzers: every
// glyph 6 x 10 pixels, 7 apart (a space 4), so layouts of any input are cheap
// and need no font file.

#include "Runtime/Filters/Misc/Font.h"

inline Font* MakeSyntheticFont()
{
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->m_GridFont = false;
    font->m_LineSpacing = 12;
    for (unsigned code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.width = code == 32 ? 4.0f : 7.0f;
        info.vert = Rectf(0, -1, 6, -10);
        info.uv = Rectf(0, 0, 0.1f, 0.1f);
        font->m_CharacterRects.push_back(info);
    }
    font->Awake(kDidLoadFromDisk);
    return font;
}
