// The bump stage in its three forms: dot3 (the per-vertex light direction as a colour dotted with
// a normal-like height texture, the texture on unit 1), single-pass emboss (the height and the
// shifted inverted height added on two units) and two-pass emboss (the same with additive
// blending). The texture map, a refraction or a lighting pass follow inside the stage.
#include "render/glcaps.h"
#include "render/back/object_draw.h"
#include "render/gl_state_cache.h"

namespace {

// Gives 2 × source × frame: 0.5 changes nothing, and 0.75 over 0.4 makes 0.6. Blending stays on
// and depth writes off, so the caller has to put both back.
void modulateBlend() {
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glCacheDepthMask(GL_FALSE);
}

// Acts on the unit selected beforehand and sets just the two RGB sources; the scale and the alpha
// combine stay as they are.
void setCombine(GLenum rgb, GLenum source0, GLenum source1) {
    glCacheTexEnvMode(GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgb);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
}

// Four additive copies of the screen behind the object, each shifted one way and tinted, for
// the coloured fringes of the refraction.
void refractionFringes(SceneObject& o) {
    struct Shift {
        float r, g, b, du, dv;
    };
    // The shifts add up, because the coordinates are moved in place: the copies land at +U, −U, +V
    // and −V from the start. Unit 0 is still in dot3 mode, so each colour acts as a direction in
    // which 0.5 means zero. With (1, 0.5, 0.5) a texel whose red is 0.75 gives 4 × 0.25 × 0.5 =
    // 0.5.
    const Shift shifts[4] = {{1, 0.5f, 0.5f, 1, 0}, {0, 0.5f, 0.5f, -2, 0}, {0.5f, 1, 0.5f, 1, 1}, {0.5f, 0, 0.5f, 0, -2}};
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_ONE, GL_ONE);
    glCacheDepthMask(GL_FALSE);
    // The moved coordinates belong to the refraction texture on unit 1.
    selectClientUnit(1);
    for (const Shift& s : shifts) {
        glCacheColour(s.r, s.g, s.b, 1);
        for (TexCoord2& t : o.texCoords) {
            t.u += s.du * o.refractShiftU;
            t.v += s.dv * o.refractShiftV;
        }
        glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
        drawBoundArrays(o);
    }
    selectClientUnit(0);
    glCacheDisable(GL_BLEND);
    glCacheDepthMask(GL_TRUE);
}

void drawDot3(SceneObject& o) {
    // The primary colour carries the light direction here, and lighting would replace it with a
    // lit colour.
    glCacheDisable(GL_LIGHTING);
    // The second set is used only if it covers every vertex; a shorter array would be read past
    // its end.
    const bool coords2 = o.refractive && o.texCoords2.size() >= size_t(o.vertexCount);
    bindArrays(o, coords2 ? o.texCoords2.data() : o.texCoords.data());
    const bool colourArray = !o.refractive && o.bumpLightColours.size() >= size_t(o.vertexCount);
    if (o.refractive) {
        // A fixed direction along blue: the dot product is 4 × 0.2 × (blue − 0.5), so a blue of 1
        // gives 0.4.
        glCacheColour(0.5f, 0.5f, 0.7f, 1);
    } else if (colourArray) {
        glCacheClientArray(GL_COLOR_ARRAY, true);
        glColorPointer(3, GL_FLOAT, 0, o.bumpLightColours.data());
    }
    selectUnit(0);
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.bumpTexture1));
    setCombine(GL_DOT3_RGB, GL_TEXTURE, GL_PRIMARY_COLOR);

    selectClientUnit(1);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, true);
    glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
    selectUnit(1);
    glCacheEnable(GL_TEXTURE_2D);
    // Unit 1 multiplies the dot product by the refracted screen, the texture map or, with neither,
    // the height texture itself.
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.refractive ? o.refractTexture : o.textured ? o.textureMap : o.bumpTexture1));
    setCombine(GL_MODULATE, GL_PREVIOUS, GL_TEXTURE);
    const bool scaled = !o.bumpImage.empty();
    if (scaled) glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    selectClientUnit(0);
    drawBoundArrays(o);
    // Has to run before the units are reset below, as the fringes use the same dot3 and modulate
    // setup.
    if (o.refractive) refractionFringes(o);

    selectUnit(1);
    glCacheTexEnvMode(GL_MODULATE);
    // Puts the sources back in the GL's initial order, texture then previous. The one-pass gloss
    // mix sets only its third source and relies on this order.
    setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
    glCacheTexEnvMode(GL_MODULATE);
    if (scaled) glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glCacheDisable(GL_TEXTURE_2D);
    selectUnit(0);
    selectClientUnit(1);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, false);
    selectClientUnit(0);
    setCombine(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR);
    glCacheTexEnvMode(GL_MODULATE);
    if (colourArray) glCacheClientArray(GL_COLOR_ARRAY, false);
    glCacheColour(1, 1, 1, 1);

    if (o.refractive && o.textured) {
        glCacheEnable(GL_LIGHTING);
        modulateBlend();
        bindTextureMode(o.textureMap, o.textureEnvMode);
        glTexCoordPointer(2, GL_FLOAT, 0, coords2 ? o.texCoords2.data() : o.texCoords.data());
        drawBoundArrays(o);
    } else if (o.refractive && o.refractEnvMode == GL_REPLACE) {
        // the refraction stands alone
    } else {
        // The first pass was unlit, so the lighting comes in as an untextured pass multiplied over
        // it. Lit colours of 0.5 keep the pixel, brighter ones lighten it.
        glCacheEnable(GL_LIGHTING);
        glCacheDisable(GL_TEXTURE_2D);
        glCacheDisable(GL_FOG);
        modulateBlend();
        drawBoundArrays(o);
        glCacheEnable(GL_TEXTURE_2D);
    }
    glCacheDisable(GL_BLEND);
    glCacheDepthMask(GL_TRUE);
}

// A refracting object multiplies its relief into what the frame already holds; others overwrite
// it.
void embossBlend(const SceneObject& o) {
    if (o.refractive) {
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    } else {
        glCacheDisable(GL_BLEND);
    }
}

// The texture map over the embossed height, lit.
void embossTexturePass(SceneObject& o, GLenum blendSrc) {
    glCacheDisable(GL_FOG);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(blendSrc, GL_SRC_COLOR);
    glCacheDepthMask(GL_FALSE);
    glCacheEnable(GL_LIGHTING);
    bindTextureMode(o.textureMap, o.textureEnvMode);
    glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
    drawBoundArrays(o);
    glCacheDisable(GL_BLEND);
    glCacheDepthMask(GL_TRUE);
}

// Height and inverted height are summed across the units in one draw. The texture map, if any,
// follows as a second, lit pass; a gloss-mapped object skips it.
void drawEmbossSinglePass(SceneObject& o, const StageContext& c) {
    glCacheDisable(GL_LIGHTING);
    embossBlend(o);
    bindArrays(o, o.texCoords.data());
    selectUnit(0);
    bindTextureMode(o.bumpTexture1, GL_REPLACE);
    // Without a full second set both heights are read at the same point, so they cancel and no
    // relief shows.
    enableUnit1(o.texCoords2.size() >= size_t(o.vertexCount) ? o.texCoords2.data() : o.texCoords.data());
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.bumpTexture2));
    if (c.combine) {
        glCacheTexEnvMode(GL_COMBINE);
        // Signed addition takes 0.5 off the sum: flat ground, h + (1 − h) − 0.5, is 0.5, which the
        // doubling texture pass leaves neutral. A height of 0.7 with an inverted 0.4 gives 0.6, a
        // lighter slope.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED);
    } else {
        glCacheTexEnvMode(GL_ADD);
    }
    selectClientUnit(0);
    drawBoundArrays(o);
    disableUnit1();
    if (o.textured && !o.glossMapped)
        embossTexturePass(o, GL_DST_COLOR);
    else if (o.refractive)
        glCacheDisable(GL_BLEND);
}

// Needs one texture unit only: the sum of the two heights is made in the frame buffer, so the
// first pass has to be down before the second is added.
void drawEmbossTwoPass(SceneObject& o) {
    glCacheDisable(GL_LIGHTING);
    embossBlend(o);
    bindTextureMode(o.bumpTexture1, o.bump1EnvMode);
    bindArrays(o, o.texCoords.data());
    drawBoundArrays(o);
    // The first pass may already hold fog, and an additive pass would add its colour again.
    glCacheDisable(GL_FOG);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_ONE, GL_ONE);
    glCacheDepthMask(GL_FALSE);
    bindTextureMode(o.bumpTexture2, o.bump2EnvMode);
    glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords2.size() >= size_t(o.vertexCount) ? o.texCoords2.data()
                                                                                     : o.texCoords.data());
    drawBoundArrays(o);
    if (o.textured && !o.glossMapped) {
        glCacheEnable(GL_LIGHTING);
        // Blending is still on and depth writes off from the pass before; only the factors change,
        // from adding to doubling multiplication.
        glCacheBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        bindTextureMode(o.textureMap, o.textureEnvMode);
        glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
        drawBoundArrays(o);
    }
    glCacheDisable(GL_BLEND);
    glCacheDepthMask(GL_TRUE);
}

}  // namespace

// Every capability is required because drawDot3 has no one-unit route: it switches units and uses
// combine modes on both.
bool bumpUsesDot3() {
    const GlCaps& caps = glCaps();
    return caps.dot3 && caps.multitexture && caps.activeTextureProc && caps.clientActiveTextureProc && caps.envCombine;
}

// Dot3 reads bumpTexture1 alone, while both emboss forms also need the inverted picture in
// bumpTexture2. uploadBumpFrame skips that one when told dot3, so its flag has to agree with
// bumpDot3.
void drawBumpStage(SceneObject& o, StageContext& c) {
    if (c.bumpDot3)
        drawDot3(o);
    else if (c.multitexture && (c.combine || c.add))
        drawEmbossSinglePass(o, c);
    else
        drawEmbossTwoPass(o);
}
