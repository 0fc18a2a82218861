// load3dsScene reads through the pack layer: a loose file found by its script name, and a
// missing file that leaves the scene as initialised.
#include <gtest/gtest.h>

#include <unistd.h>  // chdir, getcwd

#include <filesystem>
#include <fstream>

#include "model3ds/build3ds.h"
#include "model3ds/model3ds.h"
#include "pack/pack.h"

TEST(PackRead, LooseFileByScriptNameAndMissingFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "model3ds";
    fs::create_directories(dir / "models");
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    writeMesh(w, triangleMesh("TRI"));
    w.end();
    w.end();
    std::ofstream(dir / "models" / "ring.3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    packReset();
    Scene3D s, missing;
    missing.objectCount = 5;
    load3dsScene("MODELS\\RING.3DS", s);
    load3dsScene("MODELS\\NONE.3DS", missing);
    fs::current_path(before);
    packReset();
    EXPECT_EQ(s.name, "MODELS\\RING.3DS");
    ASSERT_EQ(s.objectCount, 1);
    EXPECT_EQ(s.objects[0].name, "TRI");
    EXPECT_EQ(missing.objectCount, 0);
    EXPECT_EQ(missing.name, "MODELS\\NONE.3DS");
}
