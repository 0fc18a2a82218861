// Checks of the scene sections' values that load without an error of their own but that the
// player cannot use as written: words none of a key's words match, and values outside the range
// the renderer uses. Each runs once per line, after the line is applied, so what loads is the
// same with or without them.
#include <cstdio>

#include "geometry/flex.h"
#include "pack/report.h"
#include "geometry/particle_system.h"  // PARTICLE_MAX_POOL, PARTICLE_MAX_LIFE
#include "script/scene_sections.h"
#include "texture/texture.h"  // TEXTURE_MODE_WORDS

void sceneReportError(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& text) {
    reportError(loader.fileName, entry.lineNumber, 0, text);
}

void sceneReportWarning(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& text) {
    reportWarning(loader.fileName, entry.lineNumber, 0, text);
}

// Calls scriptFloat and turns its ScriptNumberError into false. On failure out keeps its earlier
// value, because the throw comes before the assignment, so callers test the result before they use
// the number.
bool sceneNumber(const std::string& value, float& out) {
    try {
        out = scriptFloat(value);
        return true;
    } catch (const ScriptNumberError&) {
        return false;
    }
}

namespace {

// The %g form keeps the bounds short in messages: 100 shows as "100", where std::to_string would
// give "100.000000". At six significant digits the text fits well within the 32 bytes.
std::string numberText(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

}  // namespace

void sceneCheckRange(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& what,
                     const std::string& value, float lo, float hi, const std::string& effect) {
    float v = 0;
    // Both bounds count as inside: with 0..1 a value of 1 passes in silence and 1.5 is reported.
    // Text that is no number leaves here too, which keeps one bad value from being reported twice.
    if (!sceneNumber(value, v) || (v >= lo && v <= hi)) return;
    // The value is quoted as the script wrote it, not as the parsed float, so the viewer can find
    // it in the line.
    sceneReportWarning(entry, loader,
                       entry.statement.key + ": " + what + " " + value + " is outside " + numberText(lo) + ".." +
                           numberText(hi) + " and " + effect);
}

void sceneCheckWord(const ScriptEntry& entry, const SceneLoaderState& loader, const std::string& what,
                    const std::string& word, std::span<const TextKeyword> words, const std::string& effect) {
    // The table passed in decides both what is accepted and what the message lists, so a caller
    // with a shortened span such as SCENE_TOON_DESTINATIONS gets a message naming only those
    // words.
    if (textFindKeyword(words, word)) return;
    sceneReportError(entry, loader,
                     entry.statement.key + ": " + what + " \"" + word + "\" is none of " + textKeywordList(words) + "; " + effect);
}

// Picks one branch by key and value count. The count in a condition is what makes the indexes
// inside its branch valid, so the two must change together. A line too short for its key falls
// through in silence here; scriptCheckKeys reports lines with too few values. Indexes start at 0
// after the equals sign, so v[9] is the tenth value.
void sceneCheckObjectLine(const ScriptEntry& entry, const SceneLoaderState& loader) {
    const std::string& key = entry.statement.key;
    const std::vector<std::string>& v = entry.statement.values;
    const size_t n = v.size();
    const std::string keepFactor = "the factor stays as it was";
    if (key == "SURFACE" && n >= 10) {
        sceneCheckRange(entry, loader, "shininess", v[9], 0, 1, "is held there");
    } else if (key == "BLENDFUNC" && n >= 2) {
        sceneCheckWord(entry, loader, "source", v[0], SCENE_BLEND_SOURCES, keepFactor);
        sceneCheckWord(entry, loader, "destination", v[1], SCENE_BLEND_DESTINATIONS, keepFactor);
    } else if (key == "FLEX" && n >= 11) {
        // Judged at the rate the player usually draws at; the set-up itself keeps any values.
        float values[FLEX_VALUE_COUNT] = {};
        // One value that is no number ends the whole check, since judging the set with a 0 in its
        // place would give a verdict on settings the line does not hold.
        for (size_t k = 0; k < size_t(FLEX_VALUE_COUNT) && k < n; k++)
            if (!sceneNumber(v[k], values[k])) return;
        std::string message;
        // The message is filled in by flexParametersStable and says what is wrong with the set;
        // the 60 is the drawing rate it is judged at.
        if (!flexParametersStable(values, 60, message)) sceneReportWarning(entry, loader, "FLEX: " + message);
    } else if (key == "FLEX" && n >= 1) {
        // Lines with 11 or more values were taken by the branch above, so this one sees 1 to 10. A
        // soft-body line that lost some values, say one starting with 0.5, therefore ends up here
        // and its first value is reported as an unknown mode.
        sceneCheckWord(entry, loader, "mode", v[0], SCENE_FLEX_MODES,
                       "the line only switches the soft body off (a soft body takes 11 values)");
    } else if (key == "TOON" && n >= 3) {
        // The three colour values are judged one by one, so a line may give up to three warnings.
        for (size_t k = 0; k < 3; k++)
            sceneCheckRange(entry, loader, "colour", v[k], 0, 1, "the ramp is clipped");
        // The blend words are checked as a pair: a line with four values has its fourth left
        // unchecked. The destination goes against the shorter table, so ONEM, which BLENDFUNC
        // takes, is reported for TOON.
        if (n >= 5) {
            sceneCheckWord(entry, loader, "blend source", v[3], SCENE_BLEND_SOURCES, keepFactor);
            sceneCheckWord(entry, loader, "blend destination", v[4], SCENE_TOON_DESTINATIONS, keepFactor);
        }
    } else if ((key == "TEXTUREMAP" && n >= 2) || (key == "GLOSSMAP" && n >= 2) || (key == "REFRACTMAP" && n >= 3)) {
        // REFRACTMAP carries its mode as the third value and the other two keys as the second,
        // which is why its condition asks for three values.
        sceneCheckWord(entry, loader, "texture mode", v[key == "REFRACTMAP" ? 2 : 1], TEXTURE_MODE_WORDS,
                       "the mode stays as it was");
    } else if (key == "ENVMAP" && n >= 2) {
        // The word is judged before the count, because the planes matter only with LINEAR. The 8
        // values are the material, the word LINEAR and two planes of three, so LINEAR with one
        // plane, 5 values, gets the second message.
        if (v[1] != "LINEAR")
            sceneReportError(entry, loader,
                             "ENVMAP: \"" + v[1] + "\" is not LINEAR; only the material is read");
        else if (n < 8)
            sceneReportError(entry, loader,
                             "ENVMAP: LINEAR needs two planes of three values (8 values), this line has " +
                                 std::to_string(n) + "; the planes are not read");
    } else if (key == "SILHOUETTE" && n >= 1) {
        float width = 0;
        if (sceneNumber(v[0], width) && width < 0)
            sceneReportWarning(entry, loader, "SILHOUETTE: width " + v[0] + " draws no outline (0 is none, 1 and more draw one)");
        // The limit itself passes: 16 is silent and 17 is reported. This only words the message;
        // it does not change the width.
        if (sceneNumber(v[0], width) && width > float(SCENE_MAX_SILHOUETTE_WIDTH))
            sceneReportWarning(entry, loader,
                               "SILHOUETTE: width " + v[0] + " is more than " + std::to_string(SCENE_MAX_SILHOUETTE_WIDTH) +
                                   " pixels; using " + std::to_string(SCENE_MAX_SILHOUETTE_WIDTH));
    }
}

// Works like sceneCheckObjectLine, for keys of the "3DS" section: the value count in a condition
// covers the highest index its branch reads.
void sceneCheckSceneLine(const ScriptEntry& entry, const SceneLoaderState& loader) {
    const std::string& key = entry.statement.key;
    const std::vector<std::string>& v = entry.statement.values;
    if (key == "SHADOWSTRENGTH" && !v.empty()) {
        sceneCheckRange(entry, loader, "strength", v[0], 0, 1, "the shadow's alpha is held there");
    } else if (key == "FOG" && v.size() >= 6) {
        float start = 0, end = 0;
        // Written as "not less than" so that equal distances are reported too: a fog from 10 to 10
        // has no stretch to thicken over.
        if (sceneNumber(v[4], start) && sceneNumber(v[5], end) && !(start < end))
            sceneReportWarning(entry, loader,
                               "FOG: the fog starts at " + v[4] + " and ends at " + v[5] +
                                   "; it thickens from its start to its end, so the start must come first");
    } else if (key == "PARSYS" && v.size() >= 22) {
        // The branch needs 22 values, which is also the most that scriptSplitLine keeps, so a
        // longer PARSYS line arrives here with exactly 22.
        float count = 0, life = 0, spread = 0;
        // Size may have either sign, so -50 passes and -150 is reported.
        sceneCheckRange(entry, loader, "particle size", v[17], -SCENE_MAX_PARTICLE_SIZE, SCENE_MAX_PARTICLE_SIZE,
                        "is held there (a particle that large fills the view)");
        if (sceneNumber(v[14], count) && count < 1)
            sceneReportWarning(entry, loader, "PARSYS: particle count " + v[14] + " makes no particles");
        // Compared as a float before any conversion to an integer, so a count too large for an
        // int32_t is still reported.
        if (sceneNumber(v[14], count) && count > float(PARTICLE_MAX_POOL))
            sceneReportWarning(entry, loader,
                               "PARSYS: particle count " + v[14] + " is more than " +
                                   std::to_string(PARTICLE_MAX_POOL) + "; using " + std::to_string(PARTICLE_MAX_POOL));
        // The life and the random life are judged together. 1 and 0.5 add up to 1.5 and are
        // reported, 1 and 1 just pass, and 5 with -1 is reported for the negative part although
        // the sum is 4.
        if (sceneNumber(v[15], life) && sceneNumber(v[16], spread) && (life + spread < 2 || spread < 0))
            sceneReportWarning(entry, loader,
                               "PARSYS: life " + v[15] + " and random life " + v[16] +
                                   " do not give particles an age to fade over (the random life must not be "
                                   "negative and the two must add up to at least 2)");
        // The sum is taken in double so that float rounding cannot bring a sum just over the limit
        // down to it.
        if (sceneNumber(v[15], life) && sceneNumber(v[16], spread) && double(life) + spread > PARTICLE_MAX_LIFE)
            sceneReportWarning(entry, loader,
                               "PARSYS: life " + v[15] + " and random life " + v[16] + " add up to more than " +
                                   std::to_string(PARTICLE_MAX_LIFE) + " steps; the lives are held at " +
                                   std::to_string(PARTICLE_MAX_LIFE));
    }
}
