// Vertex and face normals of a freshly read mesh.
#include "geometry/geometry.h"
#include "model3ds/model3ds.h"

void computeMeshNormals(SceneObject& object) {
    meshNormals(object.positions, object.triangles, object.normals, object.faceNormals);
}
