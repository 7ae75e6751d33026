/*
 * Brings the toolkit up and down for a test, and reads its state back as plain values that a test
 * can compare. The inventory functions walk the toolkit's own lists and copy names into sorted
 * sets, so two snapshots taken around a load and an unload show what was left behind. The light
 * functions turn colours into single luminance numbers. Queries need the toolkit started first.
 */
#include "game_test_support.h"

#include <algorithm>
#include <cmath>

#include "glide_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"

namespace game_test {

void StartToolkit() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  RXI_prl_init();
  RXI_obd_init();
  RXI_txr_init();
}

void StopToolkit() {
  RX_txr_free_all();
  RXI_obd_free_all();
}

std::set<std::string> HeldDefinitions() {
  std::set<std::string> out;
  RX_OBD *d = nullptr;
  for (RX_obd_inq_first(&d); d; RX_obd_inq_next(d, &d)) out.insert(d->name);
  return out;
}

std::set<std::string> HeldTextures() {
  std::set<std::string> out;
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char name[RX_NAME_SIZE + 1] = {};
    RX_txr_inq_name(t, name);
    out.insert(name);
  }
  return out;
}

std::set<std::string> HeldMaterials() {
  std::set<std::string> out;
  RX_Mtl *m = nullptr;
  for (RX_mtl_inq_first(&m); m; RX_mtl_inq_next(m, &m)) {
    char name[RX_NAME_SIZE + 1] = {};
    RX_mtl_inq_name(m, name);
    out.insert(name);
  }
  return out;
}

float SurfaceHeight(const char *surface, float x, float z) {
  RX_Geo *geo = nullptr;
  RX_geo_inq_by_name(surface, &geo);
  if (!geo) return -1e9f;
  const float p[3] = {x, 100000.0f, z};
  RX_GeoFace *face = nullptr;
  if (RX_geo_inq_face(geo, p, &face) != 0 || !face) return -1e9f;
  // Preset to the miss value, so a height query that writes nothing reads like a missing face.
  float h = -1e9f;
  RX_geo_face_inq_height(face, x, z, &h);
  return h;
}

std::vector<RX_OBI *> SceneObjects(RX_SCN *scene) {
  std::vector<RX_OBI *> out;
  RX_OBI *o = nullptr;
  RX_scn_inq_first_object(scene, &o);
  while (o) {
    out.push_back(o);
    // Cleared on each turn, so a query that writes nothing ends the walk.
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(scene, o, &next);
    o = next;
  }
  return out;
}

std::string DefinitionName(RX_OBI *obi) {
  RX_OBD *d = nullptr;
  char name[RX_NAME_SIZE + 1] = "";
  RX_obi_inq_definition(obi, &d);
  if (d) RX_obd_inq_name(d, name);
  return name;
}

namespace {

// The weights add up to 1, so white (1, 1, 1) gives 1.
double luminance(const float *rgb) { return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]; }

}  // namespace

double LightOnUpFacingFace(RX_Lsr *light) {
  float at[4] = {0, 0, 0, 1}, diffuse[4] = {0, 0, 0, 0};
  // at[3] starts at 1 and must come back as 0, the mark of a directional light; a positional light
  // gives -1.
  if (RX_lsr_inq_position(light, at) != 0 || RX_lsr_inq_diffuse(light, diffuse) != 0 || at[3] != 0.0f) return -1;
  const double length = std::sqrt(double(at[0]) * at[0] + double(at[1]) * at[1] + double(at[2]) * at[2]);
  if (length == 0.0) return -1;
  // For the direction (3, 4, 0) the length is 5, so a white diffuse gives 4 / 5 = 0.8; a negative
  // y is held at 0.
  return std::max(0.0, at[1] / length) * luminance(diffuse);
}

double AmbientLuminance(RX_Lsr *light) {
  float ambient[4] = {0, 0, 0, 0};
  RX_lsr_inq_ambient(light, ambient);
  return luminance(ambient);
}

double HighlightOnPlainFace(RX_Lsr *light) {
  float specular[4] = {0, 0, 0, 0};
  RX_lsr_inq_specular(light, specular);
  return 0.5 * luminance(specular);
}

}  // namespace game_test
