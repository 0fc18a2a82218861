// The validator's run: the player's loaders without textures, then the timeline check.
#include "check_show.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "fx2d/fx2d.h"
#include "fx2d/sprites_section.h"
#include "geometry/flex.h"
#include "geometry/scene3d.h"
#include "pack/pack.h"
#include "proctex/proctex.h"
#include "render/commands.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script.h"
#include "script/script_reader.h"
#include "script/script_sections.h"
#include "sequence/sequence.h"
#include "sequence/sequence_check.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"
#include "texture/texture_settings.h"

namespace {

constexpr const char* kScriptFile = "scripts\\script.ini";
constexpr const char* kSequenceFile = "scripts\\script.sqp";
constexpr const char* kArchive = "343.dat";
constexpr const char* kSoundtrack = "quillomera.mp3";

void resetShow() {
    packReset();
    materialList().items.clear();
    renderRegisterCommands();  // before the 2D kinds: the table lists GL and SCENE3D first
    fx2dReset();
    sceneListReset();
    terrainListReset();
    sceneSectionsReset();
    sequenceReset();
    genReset();
    scriptLoadReset();
}

// The text timeline compiled in memory, as the player would load its compiled form.
void loadTextTimeline(const std::string& path, SeqTextLines& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reportError(path, 0, 0, "cannot read the timeline");
        return;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SeqFile file;
    SeqTextError error;
    if (!seqTextParse(text, file, error, &lines)) {
        reportError(path, error.line, error.column, error.message);
        lines.clear();
        return;
    }
    std::vector<uint8_t> bytes = seqFileWrite(file);
    parseSequence(rootSequence(), bytes);
}

// FLEX values outside the ranges measured to come to rest on a box: the contact rule adds energy,
// so such bodies keep hopping, shake themselves apart or blow up. One warning per body, for the
// lowest of the frame rates 15, 30 and 60 at which its values fail.
void checkSoftBodies() {
    for (const Scene3D& scene : sceneList()) {
        for (const SceneObject& o : scene.objects) {
            if (!o.flexible || o.dummy || o.flex[0].controlVertexCount <= 0) continue;
            for (float fps : {15.0f, 30.0f, 60.0f}) {
                std::string message;
                if (flexParametersStable(o.flexValues, fps, message, flexShortestEdge(o), o.flex[0].controlVertexCount))
                    continue;
                reportWarning(kScriptFile, 0, 0, "FLEX object " + o.name + " of " + scene.name + ": " + message);
                break;
            }
        }
    }
}

}  // namespace

CheckResult checkShow(const CheckOptions& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path start = fs::current_path(ec);
    const fs::path timeline = options.timeline.empty() ? fs::path() : fs::absolute(options.timeline, ec);
    fs::path folder = options.show, archive = kArchive;
    if (fs::is_regular_file(folder, ec)) {
        archive = folder.filename();
        folder = folder.parent_path();
        if (folder.empty()) folder = ".";
    }

    std::vector<CoverageItem> coverage;
    resetShow();
    ReportState& reports = reportState();
    const bool echo = reports.toStandardError;
    reportReset();
    reports.toStandardError = false;
    scriptLoadState().stopOnNumberError = false;
    scriptLoadState().makeTextures = false;
    // Sizes are checked against the largest texture a renderer may offer, not this machine's.
    const int32_t maxTexture = textureSettings().maxTextureSize;
    textureSettings().maxTextureSize = GEN_MAX_SIZE;

    if (!fs::is_directory(folder, ec) || chdir(folder.c_str()) != 0) {
        reportError(options.show, 0, 0, "not a show folder or archive");
    } else {
        if (fs::exists(archive, ec)) {
            packOpenArchive(archive.string());
            if (packLastError() != PACK_OK)
                reportError(archive.string(), 0, 0,
                            "the archive cannot be read (error " + std::to_string(packLastError()) + ")");
        } else if (archive != kArchive) {
            reportError(archive.string(), 0, 0, "missing file");
        }
        if (!fs::exists(kSoundtrack, ec))
            reportError(kSoundtrack, 0, 0, "the soundtrack is missing: the player cannot start the show");
        // The player's first frame, in its order.
        scriptCheckFile(kScriptFile);
        loadMaterials(kScriptFile);
        loadSpritesAndMoveLists(kScriptFile);
        loadScenes(kScriptFile);
        checkSoftBodies();
        SeqTextLines lines;
        std::string timelineName = kSequenceFile;
        if (!timeline.empty()) {
            timelineName = options.timeline;
            loadTextTimeline(timeline.string(), lines);
        } else {
            loadSequence(rootSequence(), kSequenceFile);
        }
        SequenceCheckNames names = fx2dCheckNamesLoaded();
        sequenceCheck(rootSequence(), timelineName, names, timeline.empty() ? nullptr : &lines);
        if (options.coverage) coverage = coverageCollect(rootSequence(), timelineName, timeline.empty() ? nullptr : &lines);
        if (chdir(start.c_str()) != 0) reportError(start.string(), 0, 0, "cannot return to the starting folder");
    }

    textureSettings().maxTextureSize = maxTexture;
    CheckResult result{reports.entries, reports.errors, reports.warnings, std::move(coverage)};
    // By file, then line; what one line causes stays in the order found.
    std::stable_sort(result.entries.begin(), result.entries.end(), [](const ReportEntry& a, const ReportEntry& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    reportReset();
    reports.toStandardError = echo;
    resetShow();
    return result;
}
