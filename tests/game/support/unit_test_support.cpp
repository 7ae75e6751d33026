/*
 * Gives the enemy-unit tests small model files in a scratch directory and flat ground to move
 * over. SetUp builds the weapon tests' world first and then writes one file of boxes for each
 * model. InDir runs an import from that directory and comes back, while Ground hangs a surface on
 * the level table. TearDown takes those surfaces out of the table before the world and its toolkit
 * go.
 */
#include "unit_test_support.h"

#include <unistd.h>

#include <climits>

#include "fltw_public.h"
#include "g_common.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace unit_test {

void WriteModel(const std::string &dir, const char *file, const char *name,
                const std::vector<Part> &parts) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &root = fltw_add_node(&m.nodes, FLTW_GROUP, "root");
  for (const Part &p : parts) {
    FLTW_Node &o = fltw_add_node(&root.children, FLTW_OBJECT, p.name);
    // A corner's number holds its signs: 4 is +x, 2 is +y and 1 is +z, so corner 5 is (+, -, +).
    // Each quad runs counter-clockwise seen from outside the box; keep that order when editing, or
    // the face turns inward.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto &q : quads) {
      FLTW_Face &f = fltw_add_face(&o, "f");
      for (int i : q)
        fltw_face_vertex(&f, p.centre[0] + ((i & 4) ? p.half : -p.half),
                         p.centre[1] + ((i & 2) ? p.half : -p.half),
                         p.centre[2] + ((i & 1) ? p.half : -p.half));
    }
  }
  std::string error;
  EXPECT_EQ(fltw_write_file(&m, (dir + "/" + file).c_str(), &error), 0) << error;
}

void Units::SetUp() {
  World::SetUp();
  char cwd[PATH_MAX] = "";
  if (getcwd(cwd, sizeof cwd)) old_dir_ = cwd;
  const std::string d = dir_.Path();
  WriteModel(d, "f22.flt", "F22", {{"body", {0, 0, 0}, 100}});
  WriteModel(d, "submini.flt", "MINI_SUB", {{"hull", {0, 0, 0}, 100}});
  WriteModel(d, "portring.flt", "PORTRING",
             {{"sec01", {300, 0, 0}, 100}, {"sec02", {0, 300, 0}, 100},
              {"sec03", {-300, 0, 0}, 100}, {"sec04", {0, -300, 0}, 100},
              {"sec05", {0, 0, 300}, 100}});
  WriteModel(d, "sub.flt", "SUB", {{"hull", {0, 0, 0}, 200}});
  WriteModel(d, "subwat.flt", "SUB", {{"hull", {0, 0, 0}, 200}});
  WriteModel(d, "heli.flt", "HELI", {{"cabin", {0, 0, 0}, 100}, {"hblade", {0, 0, 100}, 20}});
  WriteModel(d, "shield.flt", "SUB_SHIELD", {{"dome", {0, 0, 0}, 300}});
  WriteModel(d, "lasgun.flt", "LASGUN", {{"mov", {0, 0, 0}, 20}});
  WriteModel(d, "aex002.flt", "AEX002", {{"bill", {0, 0, 0}, 10}});
}

void Units::TearDown() {
  // Every level is cleared, because Ground writes to whichever level is current and
  // World::TearDown resets only the record of level 4.
  for (LevelRecord &l : LevelTable) {
    l.Terrain = nullptr;
    for (RX_Geo *&e : l.ExtraSurfaces) e = nullptr;
  }
  World::TearDown();
  if (!old_dir_.empty()) {
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
  }
}

// Both directory changes are checked with EXPECT, so a failed one is reported and fn's result is
// still returned.
int Units::InDir(int (*fn)()) {
  EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
  const int result = fn();
  EXPECT_EQ(chdir(old_dir_.c_str()), 0);
  return result;
}

}  // namespace unit_test

namespace unit_test {

// Both windings: one of them faces up.
void Units::Ground(float h) {
  // CurrentLevel must be set before the call, since it picks the slot at the end. A second call on
  // the same level replaces the pointer there.
  RX_Geo *g = nullptr;
  ASSERT_EQ(RX_geo_create(&g), 0);
  // The first order has its right-handed normal along +y, the second along -y.
  const float quad[2][4][3] = {
      {{-50000, h, -50000}, {-50000, h, 50000}, {50000, h, 50000}, {50000, h, -50000}},
      {{-50000, h, -50000}, {50000, h, -50000}, {50000, h, 50000}, {-50000, h, 50000}}};
  for (const auto &poly : quad) {
    RXI_geo_begin(g);
    for (const auto &v : poly) RXI_geo_add_vertex(g, v);
    RXI_geo_end(g);
  }
  RXI_geo_surface_prepare(g);
  // Where the level's ground rule reads it: Water takes the ground above
  // its surface from the first extra surface, the others from the terrain.
  if (CurrentLevel == 4)
    LevelTable[CurrentLevel].ExtraSurfaces[0] = g;
  else
    LevelTable[CurrentLevel].Terrain = g;
}

}  // namespace unit_test
