// The base texture, environment (reflection) and gloss stages. With two texture units and the
// add or combine modes the base texture and the reflection go in one pass, and the gloss map
// mixes the reflection by its alpha in one interpolated pass.
#include "render/back/object_draw.h"
#include "render/gl_state_cache.h"

namespace {

// Either mode can sum two textures: the environment stage prefers GL_ADD and otherwise builds the
// same sum from GL_COMBINE.
bool twoUnitAdd(const StageContext& c) { return c.multitexture && (c.combine || c.add); }

}  // namespace

// An object with no reflection is finished here. With two usable units nothing is drawn yet:
// unit1Ready tells drawEnvironmentStage that the base texture is waiting. Otherwise the base is
// drawn now and the reflection is blended over it later.
void drawBaseStage(SceneObject& o, StageContext& c) {
    bindTextureMode(o.textureMap, o.textureEnvMode);
    if (!o.envMapped) {
        drawArrays(o, false, false, true);
        return;
    }
    bindArrays(o, o.texCoords.data());
    if (twoUnitAdd(c)) {
        enableUnit1(o.texCoords.data());  // the environment stage draws both units at once
        c.unit1Ready = true;
    } else {
        drawBoundArrays(o);
    }
}

void drawEnvironmentStage(SceneObject& o, StageContext& c) {
    setTexGen(o);
    if (o.textured || o.bumpMapped) {
        glCacheEnable(GL_BLEND);
        // Over a texture the reflection is added, weighted by its alpha. Over bumps the factors
        // give 2 × reflection × frame, so a reflection of 0.5 leaves the frame as it was.
        if (o.textured)
            glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glCacheBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        glCacheDepthMask(GL_FALSE);
    }
    bindTextureMode(o.envTexture, o.envEnvMode);
    if (o.glossMapped && !o.textured) {
        if (!o.bumpMapped) bindArrays(o, o.texCoords.data());
        // Nothing is drawn on this path. The gloss map waits on unit 0, with generated coordinates
        // off so that it uses its own, and glossOnUnit1 makes drawGlossStage add the reflection on
        // unit 1 and draw.
        if (c.multitexture && c.combine) {
            if (o.bumpMapped) glCacheEnable(GL_LIGHTING);
            texGenOff();
            bindTextureMode(o.glossTexture, o.glossEnvMode);
            enableUnit1(o.texCoords.data());
            selectUnit(0);
            c.glossOnUnit1 = true;
        } else {
            glCacheDisable(GL_FOG);
            drawBoundArrays(o);
        }
    } else if (o.textured || o.bumpMapped) {
        // Base and reflection are summed inside one pass, so the blending set above for a second
        // pass gives way to the object's own blending and depth writes.
        if (c.unit1Ready) {
            if (c.blendWasOn) {
                glCacheBlendFunc(GLenum(c.blendSrc), GLenum(c.blendDst));
            } else {
                glCacheDisable(GL_BLEND);
            }
            if (c.depthWasOn) glCacheDepthMask(GL_TRUE);
            if (c.add) {
                glCacheTexEnvMode(GL_ADD);
            } else {
                glCacheTexEnvMode(GL_COMBINE);
                glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
            }
            glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
            drawBoundArrays(o);
            disableUnit1();
            c.unit1Ready = false;
        } else {
            // Fog in this blended pass would bring the fog colour into the pixel a second time.
            glCacheDisable(GL_FOG);
            // A textured gloss object had no base stage: the arrays bound may be another object's.
            bindArrays(o, o.texCoords.data());
            drawBoundArrays(o);
        }
        glCacheDisable(GL_BLEND);
        glCacheDepthMask(GL_TRUE);
    } else {
        drawArrays(o, false, true, false);
    }
    texGenOff();
}

void drawGlossStage(SceneObject& o, StageContext& c) {
    selectUnit(0);
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.glossTexture));
    if (c.glossOnUnit1) {
        // result = reflection × (1 − gloss alpha) + gloss × gloss alpha
        selectUnit(1);
        setTexGen(o);
        glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.envTexture));
        glCacheTexEnvMode(GL_COMBINE);
        // GL_INTERPOLATE gives source0 × source2 + source1 × (1 − source2). Source0 must be this
        // unit's texture and source1 the previous unit, the GL's initial order. A gloss alpha of
        // 0.25 gives 0.75 × reflection + 0.25 × gloss.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_ONE_MINUS_SRC_ALPHA);
        selectClientUnit(1);
        glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
        selectClientUnit(0);
        drawBoundArrays(o);
        // Back to the GL's initial combine values, which later users of unit 1 may count on.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        disableUnit1();
        c.glossOnUnit1 = false;
    } else {
        if (o.glossEnvMode != 0) glCacheTexEnvMode(o.glossEnvMode);
        texGenOff();
        if (o.bumpMapped) glCacheEnable(GL_LIGHTING);
        // The environment stage turned fog off for its separate reflection pass.
        if (c.fogWasOn) glCacheEnable(GL_FOG);
        glCacheEnable(GL_BLEND);
        // The same mix as the one-pass form, but made in the frame buffer, where the reflection
        // already lies.
        glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glCacheDepthMask(GL_FALSE);
        glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
        drawBoundArrays(o);
    }
    glCacheDisable(GL_BLEND);
    glCacheDepthMask(GL_TRUE);
}
