// Loose files: script names ("TEXTURES\WOOD.TEX") mapped onto the case-sensitive disk below the
// working directory, one path component at a time.
#include <dirent.h>    // opendir, readdir
#include <sys/stat.h>  // stat

#include <cstring>
#include <vector>

#include "pack/pack_internal.h"
#include "pack/text_reader.h"  // textUpper

namespace {

bool equalIgnoringAsciiCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); i++) {
        if (textUpper(a[i]) != textUpper(b[i])) return false;
    }
    return a[i] == 0 && i == b.size();
}

bool isKind(const std::string& path, bool wantDirectory) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return wantDirectory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// The entry of dir that names component: the exact name when it exists, else the first (in byte
// order, so the choice does not depend on the directory's order) that matches ignoring case.
bool matchComponent(const std::string& dir, const std::string& component, bool wantDirectory, std::string& out) {
    std::string exact = dir + "/" + component;
    if (isKind(exact, wantDirectory)) { out = exact; return true; }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::string best;
    while (dirent* e = readdir(d)) {
        if (!equalIgnoringAsciiCase(e->d_name, component)) continue;
        if (!best.empty() && std::strcmp(e->d_name, best.c_str()) >= 0) continue;
        if (isKind(dir + "/" + e->d_name, wantDirectory)) best = e->d_name;
    }
    closedir(d);
    if (best.empty()) return false;
    out = dir + "/" + best;
    return true;
}

}  // namespace

bool packFindLooseFile(const std::string& name, std::string& hostPath) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive name
    std::vector<std::string> components;
    std::string part;
    for (size_t i = 0; i <= name.size(); i++) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (part == "..") return false;
            if (!part.empty() && part != ".") components.push_back(part);
            part.clear();
        } else {
            if (name[i] == 0) return false;
            part.push_back(name[i]);
        }
    }
    if (components.empty() || components.back()[0] == '.') return false;  // hidden files do not count
    std::string path = ".";
    for (size_t i = 0; i < components.size(); i++) {
        std::string next;
        if (!matchComponent(path, components[i], i + 1 < components.size(), next)) return false;
        path = std::move(next);
    }
    hostPath = path;
    return true;
}
