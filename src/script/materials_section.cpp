// MATERIALS section: named textures from generator programs, render targets and pictures.

#include "pack/report.h"
#include <algorithm>
#include <cstdio>
#include <vector>

#include "proctex/proctex.h"
#include "script/material.h"
#include "script/materials.h"
#include "script/script.h"
#include "texture/texture.h"
#include "texture/texture_settings.h"
#include "texture/wavelet_image.h"

namespace {
// What the request asks of the upload.
TextureUpload materialUpload(const MaterialRequest& r) {
    return {r.format, r.filter, r.wrap, r.alpha, r.invert, r.compressible};
}
}  // namespace

namespace {
// A generator picture, or a black one for a render target, made into a texture. Sizes beyond
// the generator's own limit are limited to the largest texture (and that limit): the texture
// could not be larger anyway. Below that a generator program runs at its size and the upload
// squashes it; render targets were limited to the largest texture when parsed.
int32_t generatedTexture(const MaterialRequest& r, TextureSize& size) {
    if (r.width < 1 || r.height < 1) {
        reportWarning("", 0, 0,
                      reportText("material %s: size %d x %d is below 1; using a black picture", r.name.c_str(), r.width,
                                 r.height));
        const uint8_t black[3] = {0, 0, 0};
        return uploadPixels(black, 1, 1, materialUpload(r), &size);
    }
    int32_t width = r.width, height = r.height;
    if (width > GEN_MAX_SIZE || height > GEN_MAX_SIZE) {
        const int32_t maxTexture = textureSettings().maxTextureSize;
        const int32_t limit = maxTexture > 0 ? std::min(GEN_MAX_SIZE, maxTexture) : GEN_MAX_SIZE;
        width = std::min(width, limit);
        height = std::min(height, limit);
        reportWarning("", 0, 0,
                      reportText("material %s: size %d x %d is limited to %d x %d", r.name.c_str(), r.width, r.height,
                                 width, height));
    }
    if (r.source == MaterialSource::RenderTarget) {  // black; the generator's buffers are not needed
        const std::vector<uint8_t> black(size_t(width) * size_t(height) * 3, 0);
        return uploadPixels(black.data(), width, height, materialUpload(r), &size);
    }
    genInit(width, height);
    genRunProgramFile(r.file);
    const GenState& gen = genState();
    int32_t texture = uploadPixels(gen.buffers[4].data(), gen.width, gen.height, materialUpload(r), &size);
    genRelease();
    return texture;
}

// Without textures: every file the line names is read as the upload would read it, so the same
// problems are reported; the material gets no texture.
void materialReadSources(const MaterialRequest& r, TextureSize& size) {
    std::vector<uint8_t> pixels, mask;
    WaveletHeader header, maskHeader;
    switch (r.source) {
    case MaterialSource::Generator:
    case MaterialSource::RenderTarget:
        if (r.width < 1 || r.height < 1) {
            reportWarning("", 0, 0,
                          reportText("material %s: size %d x %d is below 1; using a black picture", r.name.c_str(),
                                     r.width, r.height));
            return;
        }
        // The validator has no texture limit of its own: programs run up to the generator's.
        if (r.source == MaterialSource::Generator) {
            genInit(std::min(r.width, GEN_MAX_SIZE), std::min(r.height, GEN_MAX_SIZE));
            genRunProgramFile(r.file);
            genRelease();
        }
        size = {r.width, r.height};
        break;
    case MaterialSource::Picture:
        imageLoad(r.file, pixels, header);
        size = {int32_t(header.width), int32_t(header.height)};
        break;
    case MaterialSource::PictureWithMask:
        imageLoad(r.file, pixels, header);
        if (imageLoad(r.mask, mask, maskHeader)) textureMaskFits(header, mask, maskHeader, r.mask);
        size = {int32_t(header.width), int32_t(header.height)};
        break;
    }
}
}  // namespace

void materialBuild(const MaterialRequest& r) {
    Material m;
    m.name = r.name;
    TextureSize size;
    if (!scriptLoadState().makeTextures) {
        materialReadSources(r, size);
        m.translucent = r.source == MaterialSource::PictureWithMask || r.alpha < 255;
        m.width = size.width;
        m.height = size.height;
        materialList().items.push_back(std::move(m));
        return;
    }
    switch (r.source) {
    case MaterialSource::Generator:
    case MaterialSource::RenderTarget:
        m.texture = generatedTexture(r, size);
        m.translucent = r.alpha < 255;
        break;
    case MaterialSource::Picture:
        m.texture = uploadImage(r.file, materialUpload(r), &size);
        m.translucent = r.alpha < 255;
        break;
    case MaterialSource::PictureWithMask:
        m.texture = uploadImageWithMask(r.file, r.mask, materialUpload(r), &size);
        m.translucent = size.masked ? 1 : 0;  // a dropped mask leaves the picture opaque
        break;
    }
    m.width = size.width;
    m.height = size.height;
    materialList().items.push_back(std::move(m));
}

void loadMaterials(const std::string& fileName) {
    MaterialWords words;
    const int32_t windowWidth = scriptLoadTarget().windowWidth, windowHeight = scriptLoadTarget().windowHeight;
    scriptReadFile(fileName, [&](const ScriptEntry& entry) {
        MaterialRequest request;
        if (materialParseLine(entry, words, windowWidth, windowHeight, request)) materialBuild(request);
    });
}
