// The scene part of a 3DS file: the editor chunk's meshes, omni lights, cameras and ambient.
#include "pack/report.h"

#include "geometry/geometry.h"
#include "model3ds/reader3ds.h"

namespace {

// One colour child: a float colour sets the last colour; any other child is consumed unread, so
// the light or ambient keeps the last colour read earlier in the file.
void readColourChild(Reader3ds& r, size_t end) {
    // Without room for a header inside the parent, the next chunk's header would be taken for a
    // colour child.
    if (r.in.pos + CHUNK_HEADER_SIZE > end) return;
    Chunk3ds c = readChunk(r);
    if (!c.valid) return;
    if ((c.id == 0x0010 || c.id == 0x0013) && recordsBefore(r, c.end, 1, 12) == 1) {
        float colour[3];
        for (float& v : colour) v = r.in.f32();
        if (!allFinite(colour, 3)) {
            reportWarning(r.fileName, 0, 0,
                          reportText("colour at offset %zu is not made of finite numbers; the colour before it is kept", c.start));
            return;
        }
        std::copy(colour, colour + 3, r.lastColour);
        // Lets the ambient tell a colour that was read from the initial white. Lights do not ask
        // and take white when no colour came before them.
        r.haveColour = true;
    }
}

// Sizes the arrays that run parallel to the positions, so this list has to come before the
// mapping, which writes only into slots that exist. A count of 100 with 600 bytes left gives 50
// vertices.
void readVertices(Reader3ds& r, SceneObject& o, const Chunk3ds& c) {
    uint32_t n = r.in.u16();
    uint32_t take = recordsBefore(r, c.end, n, 12);
    o.positions.resize(take);
    r.brokenVertices.clear();
    for (uint32_t i = 0; i < take; i++) {
        // Braces fix the order of the calls from left to right, so x, y and z come in file order.
        float p[3] = {r.in.f32(), r.in.f32(), r.in.f32()};
        if (!allFinite(p, 3)) {
            r.brokenVertices.push_back(i);  // its faces are dropped once the faces are read
            // The vertex keeps its slot, because faces name vertices by index and removing one
            // would shift all those after it.
            p[0] = p[1] = p[2] = 0;
        }
        o.positions[i] = {p[0], p[1], p[2]};
    }
    o.vertexCount = int32_t(take);
    o.texCoords.assign(take, TexCoord2{});
    o.normals.assign(take, Vector3{});
    if (take < n)
        reportWarning(r.fileName, 0, 0, reportText("mesh %s: vertex list holds %u of %u vertices", o.name.c_str(), take, n));
}

void readFaces(Reader3ds& r, SceneObject& o, const Chunk3ds& c) {
    uint32_t n = r.in.u16();
    uint32_t take = recordsBefore(r, c.end, n, 8);
    o.triangles.resize(take);
    o.faceFlags.resize(take);
    // Indices are stored unchecked here, since the vertex list may still follow; dropBadFaces
    // tests them once the whole mesh is read.
    for (uint32_t i = 0; i < take; i++) {
        Triangle& t = o.triangles[i];
        t.a = r.in.u16(), t.b = r.in.u16(), t.c = r.in.u16();
        o.faceFlags[i] = r.in.u16();
    }
    o.faceCount = int32_t(take);
    o.faceNormals.assign(take, Vector3{});
    if (take < n)
        reportWarning(r.fileName, 0, 0, reportText("mesh %s: face list holds %u of %u faces", o.name.c_str(), take, n));
}

void readMapping(Reader3ds& r, SceneObject& o, const Chunk3ds& c) {
    // The count is read before recordsBefore runs, so the room is measured from the first
    // coordinate pair.
    uint32_t n = recordsBefore(r, c.end, r.in.u16(), 8);
    uint32_t broken = 0;
    for (uint32_t i = 0; i < n; i++) {
        float uv[2] = {r.in.f32(), r.in.f32()};
        if (!allFinite(uv, 2)) {
            broken++;
            uv[0] = uv[1] = 0;
        }
        // The counter belongs to the mesh, not the chunk, so a second mapping chunk carries on
        // where the first stopped. Pairs beyond the vertices are counted but not stored. V changes
        // sign: 0.25 is stored as -0.25.
        if (r.mappingCounter < int32_t(o.texCoords.size())) o.texCoords[r.mappingCounter] = {uv[0], -uv[1]};
        r.mappingCounter++;
    }
    if (broken)
        reportWarning(r.fileName, 0, 0,
                      reportText("mesh %s: %u texture coordinates are not finite numbers; they are 0", o.name.c_str(), broken));
}

// The local axes: rows of the 3×3 part are the X, Y and Z axes; the origin becomes the pivot.
void readLocalAxes(Reader3ds& r, SceneObject& o, const Chunk3ds& c) {
    if (recordsBefore(r, c.end, 1, 48) != 1) return;
    float m[12];
    for (float& v : m) v = r.in.f32();
    if (!allFinite(m, 12)) {
        reportWarning(r.fileName, 0, 0,
                      reportText("mesh %s: its local axes are not finite numbers; the mesh keeps the scene's axes", o.name.c_str()));
        return;
    }
    Matrix4 a;
    // Transposes while copying: m[1], the second component of the X axis, goes to a[4], and m[3],
    // the first of the Y axis, goes to a[1].
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) a[4 * row + col] = m[3 * col + row];
    a[3] = a[7] = a[11] = a[12] = a[13] = a[14] = 0;
    a[15] = 1;
    // The origin is stored negated, (5, 1, 2) as (-5, -1, -2), and is kept out of the matrix,
    // whose translation was set to 0 above.
    o.pivot = Vector3{-m[9], -m[10], -m[11]};
    // Scale is taken out first, because an inverse meant for orthogonal matrices holds only for
    // axes of unit length.
    o.localMatrix = matUnscaleRows(a);
    o.localMatrixInverse = matInvertOrthogonal(o.localMatrix);
}

// Faces naming a vertex beyond the list would make every later pass read out of bounds, and a
// face on a vertex that was not a finite number would spoil normals, bounds and culling.
void dropBadFaces(Reader3ds& r, SceneObject& o) {
    size_t kept = 0, dropped = 0, onBroken = 0;
    std::vector<bool> broken(size_t(std::max(o.vertexCount, 0)), false);
    for (uint32_t v : r.brokenVertices)
        if (v < broken.size()) broken[v] = true;
    for (size_t i = 0; i < o.triangles.size(); i++) {
        const Triangle& t = o.triangles[i];
        // This range test has to come first, since the next one uses the same indices to look into
        // broken.
        if (t.a >= o.vertexCount || t.b >= o.vertexCount || t.c >= o.vertexCount) {
            dropped++;
            continue;
        }
        if (broken[size_t(t.a)] || broken[size_t(t.b)] || broken[size_t(t.c)]) {
            onBroken++;
            continue;
        }
        // Compacts in place: kept never passes i, so no unread face is overwritten. If face 1 of 5
        // is dropped, faces 2, 3 and 4 move to 1, 2 and 3, each with its flags.
        o.triangles[kept] = t;
        o.faceFlags[kept] = o.faceFlags[i];
        kept++;
    }
    if (!r.brokenVertices.empty())
        reportWarning(r.fileName, 0, 0,
                      reportText("mesh %s: %zu vertices are not finite numbers; the %zu faces that use them are dropped",
                                 o.name.c_str(), r.brokenVertices.size(), onBroken));
    if (dropped)
        reportWarning(r.fileName, 0, 0,
                      reportText("mesh %s: %zu faces name vertices beyond its %d vertices; dropped", o.name.c_str(),
                                 dropped, o.vertexCount));
    if (!dropped && !onBroken) return;
    o.triangles.resize(kept);
    o.faceFlags.resize(kept);
    // Keeps one normal slot per remaining face; computeMeshNormals fills them afterwards.
    o.faceNormals.assign(kept, Vector3{});
    o.faceCount = int32_t(kept);
}

void readMesh(Reader3ds& r, const Chunk3ds& mesh) {
    r.scene.objects.push_back(meshDefaults(r.currentName));
    // The reference stays valid through the loop because none of the readers called there adds an
    // object.
    SceneObject& o = r.scene.objects.back();
    r.mappingCounter = 0;
    // Cleared for each mesh, or a mesh without a vertex list would inherit the previous mesh's
    // broken indices and lose good faces.
    r.brokenVertices.clear();
    while (r.in.pos < mesh.end) {
        Chunk3ds c = readChunk(r);
        // An id outside the mesh range ends this mesh. The caller then moves on by the mesh
        // chunk's own length.
        if (!c.valid || c.id <= 0x4100 || c.id >= 0x4200) break;
        switch (c.id) {
        case 0x4110: readVertices(r, o, c); break;
        case 0x4120: readFaces(r, o, c); break;
        case 0x4140: readMapping(r, o, c); break;
        case 0x4160: readLocalAxes(r, o, c); break;
        default: break;
        }
        if (!nextChunk(r, c, mesh.end)) break;
    }
    // The order matters: normals look up positions through the face indices, so faces with bad
    // indices must be gone by then.
    dropBadFaces(r, o);
    computeMeshNormals(o);
    computeBounds(o);
    r.scene.objectCount = int32_t(r.scene.objects.size());
}

void readLight(Reader3ds& r, const Chunk3ds& c) {
    if (recordsBefore(r, c.end, 1, 12) != 1) return;
    SceneLight light;
    float p[3] = {r.in.f32(), r.in.f32(), r.in.f32()};
    // Read before the position is judged, so even a light that is left out passes its colour on to
    // later lights and the ambient.
    readColourChild(r, c.end);
    if (!allFinite(p, 3)) {
        reportWarning(r.fileName, 0, 0,
                      reportText("light %s: its position is not made of finite numbers; the light is left out",
                                 r.currentName.c_str()));
        return;
    }
    light.position = {p[0], p[1], p[2]};
    // When the light has no float colour of its own, this is the last one read in the file, or
    // white at the start.
    for (int k = 0; k < 3; k++) light.colour[k] = r.lastColour[k];
    light.name = r.currentName;
    r.scene.lights.push_back(light);
    r.scene.lightCount = int32_t(r.scene.lights.size());
}

void readCamera(Reader3ds& r, const Chunk3ds& c) {
    // Eight floats make 32 bytes: eye, target, roll and lens. A shorter chunk adds no camera.
    if (recordsBefore(r, c.end, 1, 32) != 1) return;
    SceneCamera cam;
    float v[8];
    for (float& x : v) x = r.in.f32();
    if (!allFinite(v, 8)) {
        reportWarning(r.fileName, 0, 0,
                      reportText("camera %s: its place, roll or lens is not made of finite numbers; the camera is left out",
                                 r.currentName.c_str()));
        return;
    }
    cam.eye = {v[0], v[1], v[2]};
    cam.target = {v[3], v[4], v[5]};
    cam.roll = v[6];
    cam.lens = v[7];
    cam.zScale = 1.0f;
    cam.name = r.currentName;
    r.scene.cameras.push_back(cam);
    r.scene.cameraCount = int32_t(r.scene.cameras.size());
}

void readNamedObject(Reader3ds& r, const Chunk3ds& object) {
    // The name comes before the child chunks and stays in currentName, from which the mesh, light
    // and camera readers take it.
    r.currentName = r.in.cstring(255);
    while (r.in.pos < object.end) {
        Chunk3ds c = readChunk(r);
        if (!c.valid || c.id <= 0x4000 || c.id >= 0x5000) break;
        if (c.id == 0x4100) readMesh(r, c);
        else if (c.id == 0x4600) readLight(r, c);
        else if (c.id == 0x4700) readCamera(r, c);
        if (!nextChunk(r, c, object.end)) break;
    }
}

// Runs to the end of the file, not of the editor chunk, so it also meets a keyframer chunk that
// follows the editor chunk.
void readEditor(Reader3ds& r) {
    const size_t fileEnd = r.in.data.size();
    while (r.in.pos < fileEnd) {
        Chunk3ds c = readChunk(r);
        if (!c.valid) break;
        if (c.id == 0x2100) {
            readColourChild(r, c.end);
            // Until some float colour has been read, the scene keeps the ambient that initScene3D
            // gave it.
            if (r.haveColour)
                for (int k = 0; k < 3; k++) r.scene.ambient[k] = r.lastColour[k];
        } else if (c.id == 0x4000) {
            readNamedObject(r, c);
        } else if (c.id == 0xB000) {
            readKeyframer(r);
        }
        // After readKeyframer has run on to the end of the file, this returns to the chunk just
        // behind the keyframer chunk.
        if (!nextChunk(r, c, fileEnd)) break;
    }
}

}  // namespace

SceneObject meshDefaults(const std::string& name) {
    SceneObject o;  // the record's own defaults are the mesh defaults
    // The same limit of 255 that is passed to cstring when names are read, so keyframer lookups
    // compare like with like.
    o.name = name.substr(0, 255);
    return o;
}

void load3dsSceneFromBytes(std::span<const uint8_t> bytes, const std::string& fileName, Scene3D& scene) {
    initScene3D(scene, fileName);
    Reader3ds r(bytes, scene, fileName);
    Chunk3ds main = readChunk(r);
    if (main.id != 0x4D4D) {
        // Empty input gets no message here, because load3dsScene has already reported it.
        if (!bytes.empty())
            reportError(fileName, 0, 0, "3DS file " + fileName + ": not a 3D Studio file (it does not begin with the "
                                        "main chunk 0x4D4D); the scene is empty");
        return;
    }
    const size_t fileEnd = bytes.size();
    while (r.in.pos < fileEnd) {
        Chunk3ds c = readChunk(r);
        if (!c.valid) break;
        // Since readEditor runs on to the end of the file, a keyframer chunk behind the editor
        // chunk has been read by the time nextChunk comes back to it. It is stepped over here, not
        // read twice.
        if (c.id == 0x3D3D) readEditor(r);
        if (!nextChunk(r, c, fileEnd)) break;
    }
    // Lowers the count alone: the lights vector keeps its extra entries. This comes after the
    // keyframer, which searches the vector by name.
    if (scene.lightCount > MAX_SCENE_LIGHTS) scene.lightCount = MAX_SCENE_LIGHTS;
    // Comes last, when dummies have been added and instance names given, since parents were
    // recorded by name.
    sceneLinkParents(scene);
}
