// SPRITE commands: each applies to every sprite whose name contains the NAME text, in list order.
#include <GL/gl.h>


#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "render/gl_context.h"  // the sprite space
#include "script/material.h"
#include "sequence/sequence.h"
#include "pack/text_reader.h"  // textSelects
#include "texture/texture.h"  // TEXTURE_MODE_WORDS

namespace {
// Overwrites the three values of the list's first key: x, y and degrees for a placement, or r, g,
// b for a corner colour. A list without keys is left as it is, so commands do nothing to the keys
// of a sprite that was never given any.
void setFirstKey(KeyList& list, float x, float y, float z) {
    if (list.count == 0) return;
    list.keys[0].value[0] = x;
    list.keys[0].value[1] = y;
    list.keys[0].value[2] = z;
}
}  // namespace

// The texture environment named by a script or command word; any other word modulates.
int32_t spriteEnvMode(const std::string& word) { return textKeywordValue(TEXTURE_MODE_WORDS, word, GL_MODULATE); }

// Size and placement are absolute values, so running this again with the same arguments changes
// nothing further.
void animateSprite(Sprite& sprite, float x, float y, float dx, float dy, float rot) {
    sprite.width = dx;
    sprite.height = dy;
    // X arrives in screen widths but the sprite space is about 1.3333 wide, so 0.5 becomes about
    // 0.6667, the middle. ROT arrives in turns while glRotatef wants degrees: 0.25 becomes 90.
    setFirstKey(sprite.placementKeys, x * float(SPRITE_ASPECT), y, rot * 360.0f);
}

namespace {
// An unknown name gives 0 without a message, and spriteMaterial then stores that 0, so the
// matching sprites lose the texture they had.
int32_t materialTexture(const std::string& name) {
    const int index = findMaterial(name);
    return index < 0 ? 0 : materialList().items[size_t(index)].texture;
}

// The name is read once and tested against the whole list. apply gets a reference into the list,
// so its changes persist; it must not add or remove sprites, which would invalidate the loop.
template <class Apply>
void forMatchingSprites(const CommandRun& run, Apply&& apply) {
    const std::string name = commandText(run, "NAME");
    for (Sprite& sprite : spriteList())
        if (textSelects(sprite.name, name)) apply(sprite);
}

void spriteRender(const CommandRun& run) {
    SpriteDraw draw;
    draw.time = run.localTime;
    draw.depth = commandNumber(run, "DEPTH", 0) != 0;
    // The cast has no range check. The enum has a fixed int32_t base, so a number such as 7 is a
    // valid value and ends in the default case of drawSprite, which draws nothing.
    draw.style = SpriteStyle(nearest(commandNumber(run, "STYLE", 0)));
    draw.patterns = nearest(commandNumber(run, "PATTERNS", 1));
    draw.speed = commandNumber(run, "SPEED", 0);
    draw.scaling = commandNumber(run, "SCALING", 0);
    forMatchingSprites(run, [&](Sprite& s) { drawSprite(s, draw); });
}

// A missing DX or DY counts as 0 and not as the present size, so leaving one out collapses the
// sprite to no area.
void spriteAnimate(const CommandRun& run) {
    const float x = commandNumber(run, "X", 0.5f), y = commandNumber(run, "Y", 0.5f);
    const float dx = commandNumber(run, "DX", 0), dy = commandNumber(run, "DY", 0);
    const float rot = commandNumber(run, "ROT", 0);
    forMatchingSprites(run, [&](Sprite& s) { animateSprite(s, x, y, dx, dy, rot); });
}

// COLOR1 sets corners 1 and 2, COLOR2 corners 3 and 4.
void spriteColour(const CommandRun& run, int first) {
    // Indexed by first + k with k 0 or 1, so first must be 0 or 2 to stay inside the table. With
    // first 2, the pass k = 1 reads R4, G4, B4 and writes corner index 3.
    static const char* const kNames[4][3] = {
        {"R1", "G1", "B1"}, {"R2", "G2", "B2"}, {"R3", "G3", "B3"}, {"R4", "G4", "B4"}};
    float rgb[2][3];
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++) rgb[k][c] = commandNumber(run, kNames[first + k][c], 1);
    forMatchingSprites(run, [&](Sprite& s) {
        for (int k = 0; k < 2; k++) setFirstKey(s.cornerColourKeys[first + k], rgb[k][0], rgb[k][1], rgb[k][2]);
    });
}

// The flips are set, not toggled, and a missing flag counts as 0: a command giving just FLIPX 1
// also clears the vertical flip.
void spriteState(const CommandRun& run) {
    const bool flipX = commandNumber(run, "FLIPX", 0) != 0, flipY = commandNumber(run, "FLIPY", 0) != 0;
    forMatchingSprites(run, [&](Sprite& s) {
        s.flipX = flipX;
        s.flipY = flipY;
    });
}

void spriteMaterial(const CommandRun& run) {
    const int32_t texture = materialTexture(commandText(run, "MATERIALN"));
    const int32_t envMode = spriteEnvMode(commandText(run, "ENV"));
    forMatchingSprites(run, [&](Sprite& s) {
        s.texture = texture;
        s.envMode = envMode;
    });
}

// Runs once per frame of the event. Strength, centre and ROT matter just on the call that starts
// the explosion; gravity and damping are applied on each call.
void spriteExplode(const CommandRun& run) {
    if (run.localTime <= run.previousLocalTime) return;  // time did not advance
    // Positive after the test above. A move from 120 to 136 asks for 16 integration steps, which
    // explodeSprite may limit.
    const int32_t dt = run.localTime - run.previousLocalTime;
    const float strength = commandNumber(run, "STRENGTH", 0);
    const float x = commandNumber(run, "X", 0.5f), y = commandNumber(run, "Y", 0.5f);
    const float rot = commandNumber(run, "ROT", 0);
    const float gx = commandNumber(run, "GX", 0), gy = commandNumber(run, "GY", 0);
    // The default 1 keeps the speed unchanged from step to step; values below 1 slow the pieces
    // down.
    const float moveDamp = commandNumber(run, "XYDAMP", 1), spinDamp = commandNumber(run, "ROTDAMP", 1);
    forMatchingSprites(run, [&](Sprite& s) { explodeSprite(s, dt, strength, x, y, rot, gx, gy, spinDamp, moveDamp); });
}

// Changes the grid's stored colours and texture coordinates without drawing, so the result shows
// when RENDER later draws the sprite in a grid style.
void spriteExtended(const CommandRun& run) {
    const int32_t style = nearest(commandNumber(run, "STYLE", 0));
    const float x = commandNumber(run, "X", 0), y = commandNumber(run, "Y", 0);
    const float r = commandNumber(run, "R", 0), g = commandNumber(run, "G", 0);
    const float b = commandNumber(run, "B", 0), a = commandNumber(run, "A", 0);
    const float speed = commandNumber(run, "SPEED", 0);
    forMatchingSprites(run, [&](Sprite& s) { animateSpriteGrid(s, run.localTime, style, x, y, r, g, b, a, speed); });
}

CommandParamRule num(const char* name) { return {name}; }
CommandParamRule flag(const char* name) { return {name, ParamUse::Flag}; }
CommandParamRule integer(const char* name, float lo, float hi) {
    return {name, ParamUse::Integer, ParamTarget::None, lo, hi};
}
}  // namespace

// Each entry ties a command word to its handler and parameter rules. The names in the rules must
// match the strings the handler reads, so a renamed parameter has to change in both places. COLOR1
// and COLOR2 share one handler and differ in the first corner index.
std::vector<SequenceAction> spriteCommandActions() {
    const CommandParamRule sprite{"NAME", ParamUse::Text, ParamTarget::Sprite};
    return {
        {"RENDER", spriteRender, nullptr,
         {sprite, flag("DEPTH"), integer("STYLE", 0, 4), {"PATTERNS", ParamUse::Integer}, num("SPEED"),
          num("SCALING")}},
        {"ANIMATE", spriteAnimate, nullptr, {sprite, num("X"), num("Y"), num("DX"), num("DY"), num("ROT")}},
        {"COLOR1", [](const CommandRun& run) { spriteColour(run, 0); }, nullptr,
         {sprite, num("R1"), num("G1"), num("B1"), num("R2"), num("G2"), num("B2")}},
        {"COLOR2", [](const CommandRun& run) { spriteColour(run, 2); }, nullptr,
         {sprite, num("R3"), num("G3"), num("B3"), num("R4"), num("G4"), num("B4")}},
        {"STATE", spriteState, nullptr, {sprite, flag("FLIPX"), flag("FLIPY")}},
        {"EXPLODE", spriteExplode, nullptr,
         {sprite, num("STRENGTH"), num("X"), num("Y"), num("ROT"), num("GX"), num("GY"), num("XYDAMP"),
          num("ROTDAMP")}},
        {"EXTENDED", spriteExtended, nullptr,
         {sprite, integer("STYLE", 0, 2), num("X"), num("Y"), num("R"), num("G"), num("B"), num("A"), num("SPEED")}},
        {"MATERIAL", spriteMaterial, nullptr,
         {sprite, {"MATERIALN", ParamUse::Text, ParamTarget::Material}, {"ENV", ParamUse::Text, ParamTarget::EnvWord}}},
    };
}

void runSpriteCommand(const CommandRun& run) { sequenceRunAction("SPRITE", run); }
