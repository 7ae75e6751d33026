// The demo levels' shared model kit (see dd_kit.h).

#include "dd_kit.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include <cstdio>

#include "gd_3df.h"
#include "gd_track.h"
#include "gd_write.h"

namespace ddkit {

// One flat, lit face of four game-space corners, counter-clockwise seen
// from the side it faces, with its normal.
void dd_quad(FLTW_Node *node, const double (*game)[3], Rgb c, int texture, bool two_sided) {
  FLTW_Face &f = fltw_add_face(node, nullptr);
  fltw_face_color(&f, c.r, c.g, c.b);
  f.light_mode = FLTW_LIGHT_LIT;
  f.texture = texture;
  f.draw_type = two_sided ? FLTW_DRAW_SOLID_TWO_SIDED : FLTW_DRAW_SOLID;
  double p[4][3];
  for (int i = 0; i < 4; i++) {
    // Game (x, y, z) becomes file (x, -z, y). This is a rotation without mirroring, so corners
    // that run counter-clockwise in game space still do so in the file, and the normal below comes
    // out on the right side.
    p[i][0] = game[i][0];
    p[i][1] = -game[i][2];
    p[i][2] = game[i][1];
  }
  double u[3], v[3];
  for (int a = 0; a < 3; a++) {
    u[a] = p[1][a] - p[0][a];
    v[a] = p[2][a] - p[0][a];
  }
  // The cross product of two edges from corner 0. Only corners 0, 1 and 2 count, so the fourth
  // must lie in their plane. A floor tile with file corners (0,-1,0), (1,-1,0), (1,0,0) has u =
  // (1,0,0) and v = (1,1,0), which gives (0,0,1), straight up.
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 4; i++) {
    FLTW_Vertex &vx = fltw_face_vertex(&f, p[i][0], p[i][1], p[i][2]);
    vx.has_normal = true;
    // A face whose first three corners lie on one line has length 0 and gets a zero normal instead
    // of a division by zero.
    for (int a = 0; a < 3; a++) vx.normal[a] = float(l > 0 ? n[a] / l : 0);
    // A negative texture index means plain colour, and such vertices carry no uv.
    if (texture >= 0) {
      vx.has_uv = true;
      // The uv comes from the world position, one repeat per 4000 units, so the picture runs on
      // across neighbouring floor tiles without a seam.
      vx.uv[0] = float(p[i][0] / 4000.0);
      vx.uv[1] = float(p[i][1] / 4000.0);
    }
  }
}

// A level floor: tiles x tiles upward faces at height y over the
// rectangle x0..x1, z0..z1 (game space).
void dd_floor(FLTW_Node *node, double x0, double x1, double z0, double z1, double y, int tiles,
              Rgb c, int texture) {
  for (int i = 0; i < tiles; i++)
    for (int k = 0; k < tiles; k++) {
      // Each edge is worked out from its index, not by adding up a width, so one tile's far edge
      // is exactly the next one's near edge. With 0..100 and 4 tiles, i = 1 spans 25..50. A count
      // of zero adds no faces.
      double a = x0 + (x1 - x0) * i / tiles, b = x0 + (x1 - x0) * (i + 1) / tiles;
      double d = z0 + (z1 - z0) * k / tiles, e = z0 + (z1 - z0) * (k + 1) / tiles;
      // Counter-clockwise from above (+y): in game x-z seen from +y, the
      // turn x -> -z is positive.
      const double q[4][3] = {{a, y, e}, {b, y, e}, {b, y, d}, {a, y, d}};
      dd_quad(node, q, c, texture, false);
    }
}

// A box of game-space half sizes about a centre: the top and the four
// sides (a block standing on something).
void dd_block(FLTW_Node *node, double cx, double cy, double cz, double hx, double hy, double hz,
              Rgb c) {
  // All six faces are added, the bottom included, each untextured and one-sided.
  double faces[6][4][3];
  dd_box_faces(cx, cy, cz, hx, hy, hz, faces);
  for (const auto &f : faces) dd_quad(node, f, c, -1, false);
}

void dd_box_faces(double cx, double cy, double cz, double hx, double hy, double hz,
                  double faces[6][4][3]) {
  // The half sizes must be positive: a single negative one would swap two opposite sides and turn
  // the winding inward.
  const double x0 = cx - hx, x1 = cx + hx, y0 = cy - hy, y1 = cy + hy, z0 = cz - hz, z1 = cz + hz;
  const double all[6][4][3] = {
      {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},  // top
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // bottom
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // +z
      {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  // -z
      {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},  // +x
      {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},  // -x
  };
  // The size is taken from the local table because faces, as a parameter, is only a pointer.
  std::memcpy(faces, all, sizeof all);
}

void dd_each_part(const char *parts, const std::function<void(const std::string &, int)> &part) {
  // A null list counts as an empty one, so the callback is not called.
  const std::string all = parts ? parts : "";
  int n = 0;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string path = all.substr(at, end - at);
    at = end + 1;
    // The index advances only for paths that are handed on: "a,,b/c" gives a as 0 and b/c as 1.
    if (!path.empty()) part(path, n++);
  }
}

// The named part path a/b/c below list, made when missing; returns its
// group node.
FLTW_Node *dd_part(std::vector<FLTW_Node> *list, const std::string &path) {
  // Without a slash the search gives npos, and substr then takes the whole path as the head.
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  FLTW_Node *node = nullptr;
  for (FLTW_Node &n : *list)
    if (n.kind == FLTW_GROUP && n.name == head) node = &n;
  // Adding to the list may move its nodes, so a pointer from an earlier call must not be kept
  // across a call that can grow the same list.
  if (!node) node = &fltw_add_node(list, FLTW_GROUP, head.c_str());
  // The rest of the path is resolved among this group's children, so "a/b" and "a/c" share one
  // group a.
  return slash == std::string::npos ? node : dd_part(&node->children, path.substr(slash + 1));
}

// A plain model: a body and the named parts, each a small block of its
// own (parts separated by '/' nest; ',' separates them).
FLTW_Model dd_plain(const char *name, double size, Rgb c, const char *parts) {
  FLTW_Model m;
  m.name = name;
  // Centred at half its height, the body stands on y = 0, reaches up to size and is twice size
  // wide.
  dd_block(&fltw_add_node(&m.nodes, FLTW_OBJECT, "body"), 0, size / 2, 0, size, size / 2, size, c);
  dd_each_part(parts, [&](const std::string &path, int n) {
    FLTW_Node *part = dd_part(&m.nodes, path);
    // The blocks sit in a row just above the body, from x = -0.7 size for part 0 to 0.35 size for
    // part 7. Part 8 is back at the place of part 0.
    const double off = size * (0.3 + 0.15 * (n % 8));
    dd_block(&fltw_add_node(&part->children, FLTW_OBJECT, "p"), off - size, size * 1.2, 0,
             size / 6, size / 6, size / 6, Rgb{c.b, c.r, c.g});
  });
  return m;
}

void dd_anim_frame(const Animation &a, int f, std::vector<uint8_t> *texels) {
  std::vector<uint8_t> rgba;
  const int n = DD_EFFECT_SIZE;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      // A band that moves one step a frame, so the frames differ.
      const bool band = ((x + y + f * 4) / 4) % 2 == 0;
      // Adding 4 a frame raises the quotient by one, so bright and dark bands swap: pixel (0,0) is
      // bright in frame 0, dark in frame 1 and bright again in frame 2. Dark bands keep 160/255 of
      // the colour, so 200 becomes 125.
      const int k = band ? 255 : 160;
      rgba.insert(rgba.end(), {uint8_t(a.colour.r * k / 255), uint8_t(a.colour.g * k / 255),
                               uint8_t(a.colour.b * k / 255), 255});
    }
  DD_pack_4444(rgba, texels);
}

GD_T97Entry dd_effect_entry(const char *name, const std::vector<uint8_t> &texels, int n) {
  GD_T97Entry e = {};
  e.name = name;
  const int32_t words[6] = {n, n, DD_FSM_LOD, DD_FSM_LOD, DD_FSM_ASPECT, DD_FSM_FORMAT};
  for (int w = 0; w < 6; w++) e.info_words[w] = words[w];
  // The pixels are borrowed, so texels must stay alive and unchanged until the bank is written.
  e.texels = texels.data();
  e.texel_bytes = texels.size();
  return e;
}

int dd_write_anim_bank(const std::string &dir, const Animation *animations, int count,
                       const char *bank,
                       int (*save)(const std::string &path, const std::vector<uint8_t> &bytes),
                       AnimFrameMaker frame, BankExtras extras) {
  // Sized once up front, as the bank entries will point into these pixels until the end of the
  // function.
  std::vector<std::vector<uint8_t>> first(static_cast<size_t>(count));
  std::vector<std::string> names;
  std::vector<GD_T97Entry> entries;
  for (int i = 0; i < count; i++) {
    const Animation &a = animations[i];
    // Frame 0 is made separately for the bank, which takes the raw texels, while the animation's
    // own file takes each frame wrapped as a 3df image.
    frame(a, 0, &first[size_t(i)]);
    names.push_back(a.texture ? std::string(a.texture) : std::string(a.name) + "000");
    std::vector<std::vector<uint8_t>> frames(size_t(a.frames));
    for (int f = 0; f < a.frames; f++) {
      std::vector<uint8_t> texels;
      frame(a, f, &texels);
      GD_3dfImage image{"argb4444", DD_EFFECT_SIZE, DD_EFFECT_SIZE, 1, 1, texels.data(),
                        texels.size()};
      GD_write_3df(image, &frames[size_t(f)]);
    }
    std::vector<uint8_t> bytes;
    GD_write_anis(frames, &bytes);
    // A failed save stops here: files already saved stay, and the bank is not written.
    if (save(dir + a.name + ".t97", bytes) != 0) return -1;
  }
  // A loop of its own, run once names has stopped growing, so that the c_str() pointers passed
  // here stay valid.
  for (int i = 0; i < count; i++)
    entries.push_back(dd_effect_entry(names[size_t(i)].c_str(), first[size_t(i)]));
  // Declared outside the call so that the pixels the extras add outlive the writing of the bank.
  std::vector<std::vector<uint8_t>> extra_pixels;
  if (extras) extras(&entries, &extra_pixels);
  std::vector<uint8_t> bytes;
  GD_write_t97(entries.data(), int(entries.size()), &bytes);
  return save(dir + bank, bytes);
}

void dd_sound_bank(const Sound *sounds, int count, std::vector<uint8_t> *out, double end_factor) {
  std::vector<std::vector<uint8_t>> waves(static_cast<size_t>(count));
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < count; i++) {
    std::string name(sounds[i].file_name);
    // Cut at the first dot, so "WATERFAL.WAV" gives "WATERFAL"; a name without a dot is kept
    // whole.
    name = name.substr(0, name.find('.'));
    GD_Synth spec{};
    spec.kind = GD_synth_kind_for(name.c_str(), sounds[i].kind);
    spec.rate = 22050;
    spec.seconds = sounds[i].seconds;
    spec.hz = GD_pitch_for_name(name.c_str());
    // The default factor of 2 ends the sweep one octave above its start.
    spec.hz_end = spec.hz * end_factor;
    spec.amplitude = GD_synth_amplitude(spec.kind);
    spec.fade = 0.02;
    // The seed depends only on the name's length and the place in the list, so the same list gives
    // the same seeds on each run. An eight-letter name at index 0 gives 63352.
    spec.seed = uint32_t(name.size() * 7919u + unsigned(i));
    std::vector<int16_t> samples;
    GD_synth(spec, &samples);
    GD_samples_to_wave(samples, spec.rate, 16, &waves[size_t(i)]);
  }
  // The entries keep the full file name, extension included, and point into waves, which must live
  // until the bank is written.
  for (int i = 0; i < count; i++)
    list.push_back({sounds[i].file_name, waves[size_t(i)].data(), waves[size_t(i)].size()});
  out->clear();
  GD_write_s97(list.data(), count, out);  // the names fit: it cannot fail
}

int dd_write_built(const std::string &dir, const std::vector<BuiltModel> &all,
                   int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  for (const BuiltModel &b : all) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The first model that fails ends the run, and files saved before it remain.
    if (fltw_write(&b.model, &bytes, &error) != 0) {
      std::fprintf(stderr, "krv_make_demo_data: %s: %s\n", b.file.c_str(), error.c_str());
      return -1;
    }
    if (save(dir + b.file, bytes) != 0) return -1;
  }
  return 0;
}

void dd_straight_tour(uint32_t level, const char *name, const float start[3], const float step[3],
                      const float turn[3], const float camera_offset[3],
                      const float camera_turn[3], std::vector<uint8_t> *out) {
  out->clear();
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    float p[3], c[3];
    for (int a = 0; a < 3; a++) {
      // Computed from the index, not summed, so rounding errors do not build up along the tour;
      // sample 0 is exactly start.
      p[a] = start[a] + step[a] * float(i);
      c[a] = p[a] + camera_offset[a];
    }
    camera[size_t(i)] = {{c[0], c[1], c[2]}, {camera_turn[0], camera_turn[1], camera_turn[2]}, 0};
    // The last value is set first at sample 31, then at 63 and so on, but not at the start; the
    // camera's samples have 0 there.
    player[size_t(i)] = {{p[0], p[1], p[2]}, {turn[0], turn[1], turn[2]}, i % 32 == 31};
  }
  const GD_Track tracks[2] = {{0x10000u | level, "camera.trk", camera.data(), n},
                              {0x10000u | level, "player.trk", player.data(), n}};
  // The tracks only point at the two sample arrays, so they are written while both still exist.
  GD_write_metatrack(level, name, tracks, 2, out);
}

}  // namespace ddkit
