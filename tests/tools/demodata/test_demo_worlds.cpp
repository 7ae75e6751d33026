// The generated worlds of the sea, the falls and the prairie: the same
// bytes on every run, every texture a model names held by its level's
// bank, the pictures in those banks not flat, the big explosion a round
// ball, and Prairie's far view closing every gap between its land and its
// sky.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fltw_public.h"

namespace {

std::map<std::string, std::vector<uint8_t>> *Files = nullptr;

int Keep(const std::string &path, const std::vector<uint8_t> &bytes) {
  (*Files)[path] = bytes;
  return 0;
}

// Every file of the three worlds, by path.
std::map<std::string, std::vector<uint8_t>> WriteWorlds() {
  std::map<std::string, std::vector<uint8_t>> out;
  Files = &out;
  EXPECT_EQ(DD_write_water("r", Keep), 0);
  EXPECT_EQ(DD_write_falls("r", Keep), 0);
  EXPECT_EQ(DD_write_prairie("r/prairie", Keep), 0);
  Files = nullptr;
  return out;
}

uint16_t Be16(const std::vector<uint8_t> &b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
int32_t Le32(const std::vector<uint8_t> &b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

// The base names ("wsand" of "wsand.rgb") of an OpenFlight file's texture
// palette entries (record 64: the file name at 4).
std::set<std::string> FltTextures(const std::vector<uint8_t> &b) {
  std::set<std::string> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    const uint16_t op = Be16(b, at), len = Be16(b, at + 2);
    if (len < 4) break;
    if (op == 64) {
      std::string name(reinterpret_cast<const char *>(&b[at + 4]));
      out.insert(name.substr(0, name.find('.')));
    }
    at += len;
  }
  return out;
}

struct BankEntry {
  std::string name;  // as the game knows it: without the extension
  size_t at;
};
// A bank's entries: the offset table, then at each offset the name.
std::vector<BankEntry> BankEntries(const std::vector<uint8_t> &b) {
  std::vector<BankEntry> out;
  if (b.size() < 4) return out;
  const int32_t first = Le32(b, 0);
  for (int32_t i = 0; i < first / 4; i++) {
    const size_t at = size_t(Le32(b, size_t(i) * 4));
    std::string name(reinterpret_cast<const char *>(&b[at]));
    out.push_back({name.substr(0, name.find('.')), at});
  }
  return out;
}

// The worlds as first written, shared by the tests.
const std::map<std::string, std::vector<uint8_t>> &Worlds() {
  static const auto worlds = WriteWorlds();
  return worlds;
}

TEST(DemoWorlds, TheSameBytesOnEveryRun) {
  const auto &a = Worlds();
  const auto b = WriteWorlds();
  ASSERT_GT(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto &[path, bytes] : a) {
    ASSERT_TRUE(b.count(path)) << path;
    EXPECT_TRUE(b.at(path) == bytes) << path;
  }
}

// A texture a model names but no bank holds draws as a flat face: each
// level's models name only textures of the level's own bank.
TEST(DemoWorlds, EveryTextureAModelNamesIsInItsLevelsBank) {
  const auto &files = Worlds();
  const struct {
    const char *dir, *bank;
  } levels[] = {{"r/water/", "water.t97"}, {"r/falls/", "falls.t97"}, {"r/prairie/", "prairie.t97"}};
  for (const auto &l : levels) {
    const std::string bank_path = std::string(l.dir) + l.bank;
    ASSERT_TRUE(files.count(bank_path)) << bank_path;
    std::set<std::string> held;
    for (const BankEntry &e : BankEntries(files.at(bank_path))) held.insert(e.name);
    int named = 0;
    for (const auto &[path, bytes] : files) {
      if (path.rfind(l.dir, 0) != 0 || path.size() < 4 || path.substr(path.size() - 4) != ".flt")
        continue;
      for (const std::string &t : FltTextures(bytes)) {
        named++;
        EXPECT_TRUE(held.count(t)) << path << " names " << t << ", not in " << l.bank;
      }
    }
    EXPECT_GE(named, 8) << l.dir;  // the worlds are textured
  }
}

// The same for the shared models of junk/ (the weapons' shots, the player's
// vehicle, the big explosion) against the common bank, and for the worlds
// of Chicago, Canyon and Tunnel against their own bank and the common one
// (which the game loads first and keeps): a shot or a roof whose texture
// name resolves nowhere draws as a flat square.
TEST(DemoWorlds, EveryTextureTheSharedModelsAndTheCitiesNameIsWritten) {
  std::map<std::string, std::vector<uint8_t>> files;
  Files = &files;
  ASSERT_EQ(DD_write_models("j", Keep), 0);
  ASSERT_EQ(DD_write_fsm("j", Keep), 0);
  ASSERT_EQ(DD_write_chicago("r", Keep), 0);
  ASSERT_EQ(DD_write_canyon("r", Keep), 0);
  ASSERT_EQ(DD_write_tunnel("r", Keep), 0);
  Files = nullptr;
  std::vector<uint8_t> common_bank;
  DD_common_bank(&common_bank);
  std::set<std::string> common;
  for (const BankEntry &e : BankEntries(common_bank)) common.insert(e.name);
  for (const char *name : {"TRACER", "SCORCH", "FLAME", "BEAM"}) EXPECT_TRUE(common.count(name)) << name;
  const struct {
    const char *dir, *bank;
    int at_least;
  } sets[] = {{"j/", nullptr, 3}, {"r/chicago/", "chicago.t97", 6}, {"r/canyon/", "canyon.t97", 4},
              {"r/tunnel/", "tunnel.t97", 4}};
  for (const auto &set : sets) {
    std::set<std::string> held = common;
    if (set.bank) {
      const std::string bank_path = std::string(set.dir) + set.bank;
      ASSERT_TRUE(files.count(bank_path)) << bank_path;
      for (const BankEntry &e : BankEntries(files.at(bank_path))) held.insert(e.name);
    }
    int named = 0;
    for (const auto &[path, bytes] : files) {
      if (path.rfind(set.dir, 0) != 0 || path.size() < 4 || path.substr(path.size() - 4) != ".flt")
        continue;
      for (const std::string &t : FltTextures(bytes)) {
        named++;
        EXPECT_TRUE(held.count(t)) << path << " names " << t << ", held by no bank it can use";
      }
    }
    EXPECT_GE(named, set.at_least) << set.dir;
  }
  // The bullet, the burning wreckage and Chicago's roof lights are among
  // them.
  ASSERT_TRUE(files.count("j/bul.flt"));
  EXPECT_TRUE(FltTextures(files.at("j/bul.flt")).count("TRACER"));
  ASSERT_TRUE(files.count("j/laserpov.flt"));
  EXPECT_TRUE(FltTextures(files.at("j/laserpov.flt")).count("BEAM"));
  ASSERT_TRUE(files.count("j/burn.flt"));
  EXPECT_EQ(FltTextures(files.at("j/burn.flt")), (std::set<std::string>{"FLAME", "SCORCH"}));
  ASSERT_TRUE(files.count("r/chicago/chliteon.flt"));
  EXPECT_EQ(FltTextures(files.at("r/chicago/chliteon.flt")).size(), 1u);
}

// The smoke puff is a translucent cloud, clear at its rim: a puff that
// drifts over the eye dims the view but never hides it. The tracer is a
// streak: clear at its sides and its ends, bright along its middle.
TEST(DemoWorlds, SmokeAndTracerAreSoftShapes) {
  const int n = DD_EFFECT_SIZE;
  auto alpha = [n](const std::vector<uint8_t> &p, int x, int y) { return int(p[size_t((y * n + x) * 4 + 3)]); };
  std::vector<uint8_t> smoke, tracer;
  DD_smoke_texture(&smoke);
  DD_tracer_texture(&tracer);
  ASSERT_EQ(smoke.size(), size_t(n * n * 4));
  ASSERT_EQ(tracer.size(), size_t(n * n * 4));
  int most = 0;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) most = std::max(most, alpha(smoke, x, y));
  EXPECT_LE(most, 220);  // some of the view always shows through
  EXPECT_GE(alpha(smoke, n / 2, n / 2), 60);  // but a puff is seen
  for (int c : {0, n - 1}) {
    EXPECT_EQ(alpha(smoke, c, c), 0);
    EXPECT_EQ(alpha(smoke, c, n - 1 - c), 0);
  }
  for (int y : {n / 4, n / 2, 3 * n / 4}) {
    EXPECT_LE(alpha(tracer, 0, y), 5) << y;
    EXPECT_LE(alpha(tracer, n - 1, y), 5) << y;
  }
  EXPECT_GE(alpha(tracer, n / 2, n / 2), 200);
  EXPECT_LE(alpha(tracer, n / 2, 0), 5);
  EXPECT_LE(alpha(tracer, n / 2, n - 1), 5);
}

// The plain pictures of the banks (".rgb" entries: width, height and bytes
// per pixel at 14, the pixels at 20) are patterns, not one colour.
TEST(DemoWorlds, BankPicturesAreNotFlat) {
  const auto &files = Worlds();
  int pictures = 0;
  for (const char *bank : {"r/water/water.t97", "r/falls/falls.t97", "r/prairie/prairie.t97"}) {
    const std::vector<uint8_t> &b = files.at(bank);
    for (const BankEntry &e : BankEntries(b)) {
      const std::string full(reinterpret_cast<const char *>(&b[e.at]));
      if (full.size() < 4 || full.substr(full.size() - 4) != ".rgb") continue;
      const int w = b[e.at + 14] | b[e.at + 15] << 8, h = b[e.at + 16] | b[e.at + 17] << 8;
      const int bpp = b[e.at + 18] | b[e.at + 19] << 8;
      ASSERT_GE(bpp, 3) << full;
      std::set<int> greens;
      for (int p = 0; p < w * h; p++) greens.insert(b[e.at + 20 + size_t(p * bpp) + 1]);
      EXPECT_GT(greens.size(), 8u) << bank << " " << full;
      pictures++;
    }
  }
  EXPECT_GE(pictures, 25);
}


// The big explosion is a round fireball on a square: the square's corners
// are clear in every frame, and the model asks the import to drop clear
// texels and blend the rest (a comment record, 31, on its part), or the
// square stands as an opaque wall of dark red across the view.
TEST(DemoWorlds, TheBigExplosionIsARoundBallNotASquare) {
  for (int i = 0; i < DD_FSM_FRAMES; i++) {
    std::vector<uint8_t> texels;
    DD_fsm_frame(i, &texels);
    ASSERT_EQ(texels.size(), size_t(DD_EFFECT_SIZE * DD_EFFECT_SIZE * 2));
    const int n = DD_EFFECT_SIZE;
    for (int corner : {0, n - 1, n * (n - 1), n * n - 1})
      EXPECT_EQ(texels[size_t(corner * 2 + 1)] >> 4, 0) << "frame " << i << " corner " << corner;
    if (i == 0) {
      EXPECT_GT(texels[size_t((n / 2 * n + n / 2) * 2 + 1)] >> 4, 8);  // the core is solid
    }
  }
  std::map<std::string, std::vector<uint8_t>> out;
  Files = &out;
  ASSERT_EQ(DD_write_fsm("j", Keep), 0);
  Files = nullptr;
  ASSERT_TRUE(out.count("j/fsm.flt"));
  const std::vector<uint8_t> &b = out.at("j/fsm.flt");
  bool blended = false;
  for (size_t at = 0; at + 4 <= b.size();) {
    const uint16_t op = Be16(b, at), len = Be16(b, at + 2);
    if (len < 4) break;
    if (op == 31) {
      const std::string text(reinterpret_cast<const char *>(&b[at + 4]), len - 4);
      blended = blended || text.find("#alpha_method method=af_bf") != std::string::npos;
    }
    at += len;
  }
  EXPECT_TRUE(blended);
}

// ---------------------------------------------------------------------------
// Prairie's far view. Models are in file coordinates: x, y (game -z), z up.
// ---------------------------------------------------------------------------

using V3 = std::array<double, 3>;

FLTW_Model PrairieModel(const char *file) {
  FLTW_Model m;
  EXPECT_EQ(DD_prairie_model(file, &m), 0) << file;
  return m;
}

const FLTW_Node *Part(const FLTW_Model &m, const char *name) {
  for (const FLTW_Node &n : m.nodes)
    if (n.name == name) return &n;
  return nullptr;
}

// The triangles of a part's faces (fans), in file coordinates.
void Triangles(const FLTW_Node &n, std::vector<std::array<V3, 3>> *out) {
  for (const FLTW_Face &f : n.faces)
    for (size_t i = 1; i + 1 < f.vertices.size(); i++) {
      auto p = [&](size_t k) { return V3{f.vertices[k].pos[0], f.vertices[k].pos[1], f.vertices[k].pos[2]}; };
      out->push_back({p(0), p(i), p(i + 1)});
    }
}

// Whether the ray from o along d meets triangle t (either side).
bool RayMeets(const V3 &o, const V3 &d, const std::array<V3, 3> &t) {
  const V3 e1{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
  const V3 e2{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
  const V3 p{d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (std::fabs(det) < 1e-9) return false;
  const V3 s{o[0] - t[0][0], o[1] - t[0][1], o[2] - t[0][2]};
  const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
  if (u < -1e-6 || u > 1 + 1e-6) return false;
  const V3 q{s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  if (v < -1e-6 || u + v > 1 + 1e-6) return false;
  return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det > 0;
}

// The terrain as a height field: its vertices, its extent, and the
// vertices of each of its four edges along the edge.
struct Terrain {
  std::vector<V3> vertices;
  double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
  std::vector<std::pair<double, double>> edges[4];  // (along, height): y0, y1, x0, x1
  explicit Terrain(const FLTW_Model &prater) {
    for (const FLTW_Face &f : Part(prater, "ground")->faces)
      for (const FLTW_Vertex &v : f.vertices) {
        vertices.push_back({v.pos[0], v.pos[1], v.pos[2]});
        x0 = std::min(x0, v.pos[0]), x1 = std::max(x1, v.pos[0]);
        y0 = std::min(y0, v.pos[1]), y1 = std::max(y1, v.pos[1]);
      }
    for (const V3 &v : vertices) {
      if (std::fabs(v[1] - y0) < 1) edges[0].push_back({v[0], v[2]});
      if (std::fabs(v[1] - y1) < 1) edges[1].push_back({v[0], v[2]});
      if (std::fabs(v[0] - x0) < 1) edges[2].push_back({v[1], v[2]});
      if (std::fabs(v[0] - x1) < 1) edges[3].push_back({v[1], v[2]});
    }
    for (auto &e : edges) std::sort(e.begin(), e.end());
  }
  // The height of the nearest vertex.
  double Near(double x, double y) const {
    double best = 1e30, h = 0;
    for (const V3 &v : vertices) {
      const double d = (v[0] - x) * (v[0] - x) + (v[1] - y) * (v[1] - y);
      if (d < best) best = d, h = v[2];
    }
    return h;
  }
  // The height on the edge at (x, y), between the edge's vertices.
  double Edge(double x, double y) const {
    const int k = std::fabs(y - y0) < 1 ? 0 : std::fabs(y - y1) < 1 ? 1 : std::fabs(x - x0) < 1 ? 2 : 3;
    const double at = k < 2 ? x : y;
    const auto &e = edges[k];
    auto hi = std::lower_bound(e.begin(), e.end(), std::make_pair(at, -1e30));
    if (hi == e.end()) return e.back().second;
    if (hi == e.begin()) return hi->second;
    const auto lo = std::prev(hi);
    return hi->first - lo->first < 1e-9
               ? lo->second
               : lo->second + (hi->second - lo->second) * (at - lo->first) / (hi->first - lo->first);
  }
};

// From any place and height in the level box, looking any way from well
// below the horizon up into the sky, the eye meets the terrain, the far
// fields or the sky: the clear colour shows nowhere. A ray that leaves the
// terrain's extent under its edge has met the (continuous) terrain; every
// other ray must meet the far view.
TEST(DemoWorlds, PrairieLandMeetsTheSkyFromEveryHeading) {
  const FLTW_Model prater = PrairieModel("prater.flt"), bldshad = PrairieModel("bldshad.flt");
  const Terrain terrain(prater);
  ASSERT_GT(terrain.vertices.size(), 100u);
  const FLTW_Node *sky = Part(bldshad, "sky"), *far = Part(bldshad, "far");
  ASSERT_TRUE(sky && far);
  std::vector<std::array<V3, 3>> view;
  Triangles(*sky, &view);
  Triangles(*far, &view);
  // The level box (game x -10000..32000, z -29000..10000, at most 200 up).
  const double places[][2] = {{-10000, -10000}, {32000, -10000}, {-10000, 29000},
                              {32000, 29000},   {11000, 9500}};
  int rays = 0, over_edge = 0;
  for (const auto &pl : places)
    for (double up : {40.0, -1.0}) {
      const V3 eye{pl[0], pl[1], up < 0 ? 200.0 : terrain.Near(pl[0], pl[1]) + up};
      for (int heading = 0; heading < 360; heading += 10)
        for (int pitch = -40; pitch <= 10; pitch += 1) {
          const double a = heading * M_PI / 180, p = pitch * M_PI / 180;
          const V3 d{std::cos(p) * std::cos(a), std::cos(p) * std::sin(a), std::sin(p)};
          // Where the ray leaves the terrain's extent.
          double t = 1e30;
          if (d[0] > 1e-9) t = std::min(t, (terrain.x1 - eye[0]) / d[0]);
          if (d[0] < -1e-9) t = std::min(t, (terrain.x0 - eye[0]) / d[0]);
          if (d[1] > 1e-9) t = std::min(t, (terrain.y1 - eye[1]) / d[1]);
          if (d[1] < -1e-9) t = std::min(t, (terrain.y0 - eye[1]) / d[1]);
          const double ex = eye[0] + d[0] * t, ey = eye[1] + d[1] * t, ez = eye[2] + d[2] * t;
          rays++;
          if (ez < terrain.Edge(ex, ey)) continue;
          over_edge++;
          bool met = false;
          for (const auto &tri : view)
            if ((met = RayMeets(eye, d, tri))) break;
          EXPECT_TRUE(met) << "from (" << eye[0] << ", " << eye[1] << ", " << eye[2] << ") heading "
                           << heading << " pitch " << pitch << " the clear colour shows";
          if (!met) return;
        }
    }
  EXPECT_GT(over_edge, rays / 4);  // the far view is really looked at
}

// The far view is drawing only: the dome keeps wholly above the highest
// ground (as it always has, so that what shots meet by its box stays), and
// the part below its rim has a box that holds the whole level box and the
// dome, so that nothing moving in the level enters it from outside. Its
// horizon is the pale colour of the level's haze.
TEST(DemoWorlds, PrairieFarViewIsDrawingOnlyAndPale) {
  const FLTW_Model prater = PrairieModel("prater.flt"), bldshad = PrairieModel("bldshad.flt");
  const Terrain terrain(prater);
  double highest = -1e30, lowest = 1e30;
  for (const V3 &v : terrain.vertices) highest = std::max(highest, v[2]), lowest = std::min(lowest, v[2]);
  auto box = [](const FLTW_Node &n) {
    std::array<double, 6> b{1e30, -1e30, 1e30, -1e30, 1e30, -1e30};
    for (const FLTW_Face &f : n.faces)
      for (const FLTW_Vertex &v : f.vertices)
        for (int k = 0; k < 3; k++) b[size_t(2 * k)] = std::min(b[size_t(2 * k)], v.pos[k]),
                                    b[size_t(2 * k + 1)] = std::max(b[size_t(2 * k + 1)], v.pos[k]);
    return b;
  };
  const auto sky = box(*Part(bldshad, "sky")), far = box(*Part(bldshad, "far"));
  EXPECT_GT(sky[4], highest + 2000);
  EXPECT_LT(far[0], -10000);
  EXPECT_GT(far[1], 32000);
  EXPECT_LT(far[2], -10000);
  EXPECT_GT(far[3], 29000);
  EXPECT_LT(far[4], lowest);
  EXPECT_GE(far[5], sky[5]);
  // The haze is a 0.9 grey: the faces that meet the horizon are near it.
  int pale = 0;
  for (const FLTW_Node *n : {Part(bldshad, "sky"), Part(bldshad, "far")})
    for (const FLTW_Face &f : n->faces) {
      bool touches_rim = false;
      for (const FLTW_Vertex &v : f.vertices) touches_rim = touches_rim || std::fabs(v.pos[2] - sky[4]) < 1;
      if (!touches_rim) continue;
      pale++;
      for (int k = 0; k < 3; k++) EXPECT_NEAR(f.color.rgb[k], 230, 30) << n->name << " channel " << k;
    }
  EXPECT_GE(pale, 32);
}

}  // namespace

// ---------------------------------------------------------------------------
// The player's vehicle seen from the driver's seat, which is the model's
// origin: the game turns only the camera's head there for the look keys
// (right, back, left), so looking any way but ahead the driver sees none
// of his craft, glass or not, within the widest view the levels set (50
// degrees high, 4:3, so 25 degrees up and down and 32 to either side). A
// deck and the back of a canopy filled the lower half of the view behind.
// Ahead the slim nose shows at the bottom edge.
// ---------------------------------------------------------------------------

TEST(DemoWorlds, LookingAboutTheDriverSeesNoneOfHisCraftButTheNoseAhead) {
  FLTW_Model racer;
  ASSERT_EQ(DD_model("racep.flt", &racer), 0);
  EXPECT_EQ(DD_model("nothing.flt", &racer), -1);
  std::vector<std::array<V3, 3>> all;
  int glass = 0;
  for (const FLTW_Node &n : racer.nodes) {
    for (const FLTW_Face &f : n.faces) glass += f.transparency >= 32768;
    Triangles(n, &all);
  }
  EXPECT_GE(glass, 6);  // the canopy's six sides
  const double deg = 3.14159265358979 / 180;
  // Whether a ray from the eye at an elevation and an angle from straight
  // back meets one of the triangles.
  auto meets = [&](double elevation, double aside) {
    const V3 d{std::sin(aside * deg) * std::cos(elevation * deg),
               -std::cos(aside * deg) * std::cos(elevation * deg), std::sin(elevation * deg)};
    for (const auto &t : all)
      if (RayMeets(V3{0, 0, 0}, d, t)) return true;
    return false;
  };
  // Views to the right (90 degrees aside), back (0) and left (-90), each 32
  // degrees to either side.
  for (int aside = -122; aside <= 122; aside++)
    for (int e = -25; e <= 25; e++) EXPECT_FALSE(meets(e, aside)) << "elevation " << e << ", " << aside << " aside";
  EXPECT_TRUE(meets(-22, 180));  // the nose, straight ahead
}

// The game stretches the laser beam's model along its length axis (the
// game's z, the file's -y) by the beam's length in world units and across
// by 15: the model is one unit long from its muzzle end, and thin. A model
// a thousand units long drew the beam a thousand times its reach, and it
// never showed.
TEST(DemoWorlds, TheLaserBeamIsOneUnitLong) {
  FLTW_Model beam;
  ASSERT_EQ(DD_model("laserpov.flt", &beam), 0);
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  int vertices = 0;
  for (const FLTW_Node &n : beam.nodes)
    for (const FLTW_Face &f : n.faces)
      for (const FLTW_Vertex &v : f.vertices) {
        vertices++;
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], v.pos[a]), hi[a] = std::max(hi[a], v.pos[a]);
      }
  ASSERT_GT(vertices, 0);
  EXPECT_DOUBLE_EQ(lo[1], -1.0);
  EXPECT_DOUBLE_EQ(hi[1], 0.0);
  for (int a : {0, 2}) {
    EXPECT_LE(hi[a], 1.0) << a;
    EXPECT_GE(lo[a], -1.0) << a;
  }
}
