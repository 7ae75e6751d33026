// The pictures the generated worlds' ground, walls and water wear, the
// faces that carry them, and the worlds written the same each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "dd_surface.h"
#include "krv_testing.h"

namespace {

using namespace ddsurf;

// Each picture is whole, has texture (not one flat colour) and is its own.
TEST(DemoSurfaces, EveryPictureIsWholeVariedAndItsOwn) {
  std::set<std::string> seen;  // each picture's bytes
  std::set<std::string> names;
  for (int s = 0; s < DS_COUNT; s++) {
    std::vector<uint8_t> rgb, again;
    ds_picture(Surface(s), &rgb);
    ds_picture(Surface(s), &again);
    ASSERT_EQ(rgb.size(), size_t(DS_SIZE * DS_SIZE * 3)) << s;
    EXPECT_EQ(rgb, again) << s;
    double sum = 0, sum2 = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      const double l = (0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2]) / 255;
      sum += l, sum2 += l * l;
    }
    const double n = DS_SIZE * DS_SIZE, m = sum / n;
    EXPECT_GT(std::sqrt(sum2 / n - m * m), 0.05) << ds_entry_name(Surface(s));
    EXPECT_TRUE(seen.emplace(rgb.begin(), rgb.end()).second) << ds_entry_name(Surface(s));
    const std::string name = ds_entry_name(Surface(s));
    EXPECT_LE(name.size(), 13u);
    EXPECT_EQ(name.substr(name.size() - 4), ".rgb");
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(ds_entry_name(DS_COUNT), nullptr);
}

// A face's picture lies on its own plane: a floor, a wall facing x and a
// wall facing z each spread their texture coordinates over both
// directions (a wall textured from x and y alone would be one streak).
TEST(DemoSurfaces, TextureCoordinatesSpreadOnEveryFacing) {
  struct Case {
    const char *what;
    double q[4][3];
  } cases[] = {
      {"floor", {{0, 0, 1000}, {1000, 0, 1000}, {1000, 0, 0}, {0, 0, 0}}},
      {"wall facing +x", {{0, 0, 1000}, {0, 0, 0}, {0, 1000, 0}, {0, 1000, 1000}}},
      {"wall facing -z", {{1000, 0, 0}, {0, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}}},
  };
  for (const Case &c : cases) {
    FLTW_Node node;
    ds_face(&node, c.q, 4, Rgb{200, 200, 200}, 0, 500);
    ASSERT_EQ(node.faces.size(), 1u);
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (const FLTW_Vertex &v : node.faces[0].vertices) {
      ASSERT_TRUE(v.has_uv);
      u0 = std::min(u0, v.uv[0]), u1 = std::max(u1, v.uv[0]);
      v0 = std::min(v0, v.uv[1]), v1 = std::max(v1, v.uv[1]);
    }
    EXPECT_FLOAT_EQ(u1 - u0, 2.0f) << c.what;
    EXPECT_FLOAT_EQ(v1 - v0, 2.0f) << c.what;
    // The normal faces out of the counter-clockwise side (file z is up).
    const FLTW_Vertex &v = node.faces[0].vertices[0];
    const double len = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] +
                                 v.normal[2] * v.normal[2]);
    EXPECT_NEAR(len, 1.0, 1e-5) << c.what;
  }
  FLTW_Node floor;
  ds_face(&floor, cases[0].q, 4, Rgb{200, 200, 200}, 0, 500);
  EXPECT_FLOAT_EQ(floor.faces[0].vertices[0].normal[2], 1.0f);
}

// The level banks carry every picture beside the animations' first frames.
TEST(DemoSurfaces, EachLevelBankHoldsEveryPicture) {
  krv_test::ScratchDir root;
  ASSERT_EQ(DD_write_tree(root.Path().c_str()), 0);
  for (const char *bank : {"tunnel/tunnel.t97", "chicago/chicago.t97", "canyon/canyon.t97"}) {
    const std::string bytes = krv_test::ReadFile(root.File(bank));
    ASSERT_FALSE(bytes.empty()) << bank;
    for (int s = 0; s < DS_COUNT; s++) {
      const std::string name = ds_entry_name(Surface(s));
      EXPECT_NE(bytes.find(name + std::string(1, '\0')), std::string::npos) << bank << " " << name;
    }
  }
}

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two runs write the same bytes for every file of the three worlds.
TEST(DemoSurfaces, TheWorldsAreTheSameBytesEachRun) {
  krv_test::ScratchDir a, b;
  ASSERT_EQ(DD_write_tree(a.Path().c_str()), 0);
  ASSERT_EQ(DD_write_tree(b.Path().c_str()), 0);
  for (const char *level : {"tunnel", "chicago", "canyon"}) {
    const std::vector<std::string> files = FilesIn(a.File(level));
    ASSERT_GT(files.size(), 10u) << level;
    EXPECT_EQ(files, FilesIn(b.File(level))) << level;
    for (const std::string &f : files) {
      const std::string path = std::string(level) + "/" + f;
      EXPECT_EQ(krv_test::ReadFile(a.File(path)), krv_test::ReadFile(b.File(path))) << path;
    }
  }
}

}  // namespace
