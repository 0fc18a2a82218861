// What tovexa-3ds prints: the chunk tree of a file and an account of the scene read from it.
#include <algorithm>  // min
#include <cstdio>     // snprintf
#include <string>

#include "model3ds/reader3ds.h"

// Turns a 3DS file, or the scene read from one, into text and lists for people to read.
// list3dsChunks walks the raw bytes through listLevel, which calls itself for nested chunks and
// notes damage in the entry concerned instead of giving up on the whole file. describeScene3D does
// not touch the bytes and prints only what a finished Scene3D holds. Chunk ids without a name here
// get an empty string and are listed all the same.
const char* chunkName(uint16_t id) {
    switch (id) {
    case 0x0002: return "version";
    case 0x0010: return "colour (float)";
    case 0x0011: return "colour (bytes)";
    case 0x0012: return "colour (bytes, gamma)";
    case 0x0013: return "colour (float, gamma)";
    case 0x0030: return "percentage";
    case 0x0100: return "master scale";
    case 0x2100: return "ambient light";
    case 0x3D3D: return "editor";
    case 0x3D3E: return "mesh version";
    case 0x4000: return "named object";
    case 0x4100: return "triangle mesh";
    case 0x4110: return "vertex list";
    case 0x4111: return "vertex flags";
    case 0x4120: return "face list";
    case 0x4130: return "face material group";
    case 0x4140: return "mapping coordinates";
    case 0x4150: return "smoothing groups";
    case 0x4160: return "local axes";
    case 0x4165: return "mesh colour";
    case 0x4600: return "omni light";
    case 0x4610: return "spot light";
    case 0x4700: return "camera";
    case 0x4D4D: return "main";
    case 0xAFFF: return "material";
    case 0xA000: return "material name";
    case 0xB000: return "keyframer";
    case 0xB002: return "object node";
    case 0xB003: return "camera node";
    case 0xB004: return "camera target node";
    case 0xB005: return "omni light node";
    case 0xB008: return "frame range";
    case 0xB009: return "current frame";
    case 0xB00A: return "keyframer header";
    case 0xB010: return "node header";
    case 0xB011: return "instance name";
    case 0xB013: return "pivot";
    case 0xB014: return "bounding box";
    case 0xB020: return "position track";
    case 0xB021: return "rotation track";
    case 0xB022: return "scale track";
    case 0xB023: return "field-of-view track";
    case 0xB024: return "roll track";
    case 0xB030: return "node id";
    default: return "";
    }
}

namespace {

// Chunks whose contents are child chunks (after a name for the named object).
bool isContainer(uint16_t id) {
    // An id missing from this list is shown as a leaf and its contents are skipped. 0xB001, 0xB006
    // and 0xB007 are walked although chunkName has no text for them. The face list is absent
    // because listLevel has to step over its faces first.
    switch (id) {
    case 0x4D4D: case 0x3D3D: case 0x4000: case 0x4100: case 0x4600: case 0x4610: case 0x4700:
    case 0x2100: case 0xAFFF: case 0xB000: case 0xB001: case 0xB002: case 0xB003: case 0xB004:
    case 0xB005: case 0xB006: case 0xB007:
        return true;
    default:
        return false;
    }
}

// Contents that come before the children of a container.
size_t dataBeforeChildren(uint16_t id) {
    // Sizes in bytes: 12 is three floats, 32 is eight. If they were not skipped, listLevel would
    // take these numbers for a chunk header.
    switch (id) {
    case 0x4600: return 12;  // light position
    case 0x4610: return 12;  // spot target
    case 0x4700: return 32;  // camera record
    default: return 0;  // the face list's size is read from its count
    }
}

// Lists the chunks from the current position up to end, going into each container before moving to
// its next sibling, so out keeps file order and depth alone carries the nesting. end must not lie
// past the data; the recursion keeps to this by passing childEnd, which is never larger than end.
void listLevel(Reader3ds& r, size_t end, int depth, std::vector<ChunkInfo>& out) {
    // Bounds the recursion on files with very deep nesting: depths 0 to 32 are listed, anything
    // further down is left out.
    if (depth > 32) return;
    while (r.in.pos < end) {
        size_t at = r.in.pos;
        Chunk3ds c = readChunk(r);
        ChunkInfo info;
        info.depth = depth;
        info.id = c.id;
        info.length = c.length;
        info.offset = at;
        info.name = chunkName(c.id);
        // readChunk returns early when the header does not fit, so id and length were not read
        // from the file; the entry is still added to show the offset.
        if (c.start + CHUNK_HEADER_SIZE > r.in.data.size()) {
            info.problem = "header cut off by the end of the file";
            out.push_back(info);
            break;
        }
        if (!c.valid) {
            info.problem = "length shorter than a header; the rest of this level is not read";
            out.push_back(info);
            // The length is the only way to the next sibling. With a length of 0 the position
            // would not move and the loop would not end.
            break;
        }
        // Only a note: the chunk is still listed, with its contents cut at the parent's end. In a
        // parent ending at 100, a chunk at 90 with length 20 has next = 110 and childEnd = 100.
        if (c.next > end) info.problem = "runs past its parent or the end of the file";
        size_t childEnd = c.end < end ? c.end : end;
        if (c.id == 0x4000 || c.id == 0xB010 || c.id == 0xB011) {
            // The view starts at byte 0 so that positions mean the same in both readers, and stops
            // at childEnd so that a name without a terminator cannot run on into the following
            // chunk.
            ByteReader name(r.in.data.subspan(0, childEnd));
            name.pos = r.in.pos;
            info.label = name.cstring(255);
            // Only the named object has children after its name; for the two keyframer chunks the
            // seek at the end of the loop moves on.
            if (c.id == 0x4000) r.in.pos = name.pos;
        }
        // Added before the recursion, so a parent stands ahead of its children.
        out.push_back(info);
        if (c.id == 0x4120 && r.in.pos + 2 <= childEnd) {  // material and smoothing groups follow
            size_t faces = r.in.u16();
            // Each face takes 8 bytes: a count of 12 skips 96 bytes after the count itself. A
            // count too large for the chunk stops at childEnd, and the nested call then finds
            // nothing to list.
            r.in.pos = std::min(r.in.pos + faces * 8, childEnd);
            listLevel(r, childEnd, depth + 1, out);
        } else if (isContainer(c.id)) {
            r.in.pos = std::min(r.in.pos + dataBeforeChildren(c.id), childEnd);
            listLevel(r, childEnd, depth + 1, out);
        }
        // Set from the header whatever the branches above consumed, and held to end so that an
        // overlong chunk finishes this level.
        r.in.pos = std::min(c.next, end);
    }
}

void appendf(std::string& s, const char* fmt, auto... args) {
    char buf[512];
    // One call adds at most 511 characters; snprintf cuts off the rest, which matters for lines
    // that carry names.
    std::snprintf(buf, sizeof buf, fmt, args...);
    s += buf;
}

}  // namespace

std::vector<ChunkInfo> list3dsChunks(std::span<const uint8_t> bytes) {
    Scene3D scratch;
    // The reader wants a scene to fill, but listing chunks puts nothing into it, so a local one
    // serves.
    Reader3ds r(bytes, scratch, "");
    r.reportedBadChunk = true;  // problems go into the list, not to standard error
    std::vector<ChunkInfo> out;
    listLevel(r, bytes.size(), 0, out);
    return out;
}

std::string describeScene3D(const Scene3D& s) {
    std::string out;
    appendf(out, "scene %s: %d objects, %d lights (%zu in the file), %d cameras\n", s.name.c_str(),
             s.objectCount, s.lightCount, s.lights.size(), s.cameraCount);
    appendf(out, "ambient %g %g %g, keyframes %d .. %d\n", s.ambient[0], s.ambient[1], s.ambient[2],
             s.keyframeStart, s.keyframeEnd);
    for (size_t i = 0; i < s.objects.size(); i++) {
        const SceneObject& o = s.objects[i];
        appendf(out, "object %zu \"%s\"%s: %d vertices, %d faces, %d edges\n", i, o.name.c_str(),
                 o.dummy ? " (dummy)" : "", o.vertexCount, o.faceCount, o.edgeCount);
        const Vector3 &lo = o.bounds.corner[0], &hi = o.bounds.corner[7];
        // An object without vertices has no extent, so its bounds line is left out.
        if (o.vertexCount > 0)
            appendf(out, "  bounds (%g, %g, %g) .. (%g, %g, %g)\n", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        appendf(out, "  parent \"%s\" (node %d), pivot (%g, %g, %g)\n", o.parentName.c_str(),
                 o.parentNode, o.pivot.x, o.pivot.y, o.pivot.z);
        appendf(out, "  tracks: position %u, rotation %d, scale %u keys\n", o.positionTrack.count,
                 o.rotationTrack.count, o.scaleTrack.count);
    }
    for (size_t i = 0; i < s.lights.size(); i++) {
        const SceneLight& l = s.lights[i];
        // Lights from index lightCount on are marked: with lightCount 8 and ten lights in the
        // file, numbers 8 and 9 get the note.
        appendf(out, "light %zu \"%s\"%s: position (%g, %g, %g), colour %g %g %g, position track %u keys\n",
                 i, l.name.c_str(), int32_t(i) >= s.lightCount ? " (past the eighth, not lit)" : "",
                 l.position.x, l.position.y, l.position.z, l.colour[0], l.colour[1], l.colour[2],
                 l.positionTrack.count);
    }
    for (size_t i = 0; i < s.cameras.size(); i++) {
        const SceneCamera& c = s.cameras[i];
        appendf(out, "camera %zu \"%s\": eye (%g, %g, %g), target (%g, %g, %g), roll %g, lens %g\n", i,
                 c.name.c_str(), c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.roll,
                 c.lens);
        appendf(out, "  tracks: eye %u, target %u, roll %u, fov %u keys\n", c.eyeTrack.count,
                 c.targetTrack.count, c.rollTrack.count, c.fovTrack.count);
    }
    return out;
}
