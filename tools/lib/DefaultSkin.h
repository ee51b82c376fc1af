#pragma once
// The default GUI skin of the built-in resources: the script object
// "GameSkin/GameSkin.guiskin" (the engine's GUISkin class) and the 26 images
// its styles draw. Everything about it is in the tables below: the resource
// builder draws the images and fills the skin from them, and the tests read
// the written file back against the same tables.

#include <cstddef>
#include <cstdint>

enum : int32_t
{
    kDefaultSkinLocalID = 11000,
    kGUISkinScriptLocalID = 12001,
};

// One image: a rounded panel drawn into a width x height RGBA32 texture
// (sides of powers of two: the device draws no others whole). The panel lies
// inset texels inside the image's left, top, right and bottom edges; its
// outline is one texel wide, and the rest of the image is transparent.
enum DefaultSkinMark : uint8_t
{
    kSkinMarkNone,
    kSkinMarkCheck,      // a check mark inside the panel (toggles that are on)
    kSkinMarkTitleBand,  // the top 16 texels inside the outline in the mark colour (windows)
};

struct DefaultSkinTexture
{
    int32_t localID;
    const char* name;  // the built-in resource name
    int width, height;
    int inset[4];  // left, top, right, bottom
    float radius;
    uint8_t outline[4];
    uint8_t fill[4];
    DefaultSkinMark mark;
    uint8_t markColor[4];
};

extern const DefaultSkinTexture kDefaultSkinTextures[];
extern const size_t kDefaultSkinTextureCount;
const DefaultSkinTexture* FindDefaultSkinTexture(int32_t localID);

// The image's texels, row 0 at the top of the picture as the GUI shows it;
// width * height * 4 bytes. (The texture stores rows bottom first:
// FillDefaultSkinTexels writes them that way.)
void DrawDefaultSkinImage(const DefaultSkinTexture& texture, uint8_t* topDownTexels);
void FillDefaultSkinTexels(const DefaultSkinTexture& texture, uint8_t* textureTexels);

// One visual state of a style: its background (a texture's local ID, 0 for
// none) and text colour.
struct DefaultSkinState
{
    int32_t background;
    float textColor[4];
};

struct DefaultSkinOffsets
{
    int left, right, top, bottom;
};

// One of the skin's twenty styles, by the GUISkin field that holds it.
struct DefaultSkinStyle
{
    const char* field;  // "m_Box", "m_Button", ...
    const char* name;   // the style's table key
    // normal, hover, active, focused, onNormal, onHover, onActive, onFocused
    DefaultSkinState states[8];
    DefaultSkinOffsets border, padding, margin, overflow;
    int imagePosition;
    int alignment;
    bool wordWrap;
    int clipping;
    float contentOffset[2];
    float fixedWidth, fixedHeight;
    bool stretchWidth, stretchHeight;
};

// The managed GUIStyle fields of the eight states, in the order above.
extern const char* const kDefaultSkinStateFields[8];

extern const DefaultSkinStyle kDefaultSkinStyles[];
extern const size_t kDefaultSkinStyleCount;

// The skin's text-editing settings.
struct DefaultSkinSettings
{
    float cursorColor[4];
    float cursorFlashSpeed;
    float selectionColor[4];
};
extern const DefaultSkinSettings kDefaultSkinSettings;
