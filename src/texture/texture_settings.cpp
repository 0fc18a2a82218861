// The process-wide texture settings record.
#include "texture/texture_settings.h"

TextureSettings& textureSettings() {
    static TextureSettings settings;
    return settings;
}
