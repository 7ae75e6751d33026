// Segment tests against the objects of a scene and their parts.

#include <cmath>
#include <cstring>

#include "g_collide.h"
#include "g_math.h"
#include "g_segment.h"
#include "game_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_math_public.h"

namespace {

// One test's segment in world terms.
struct Segment {
  float origin[3];
  float second[3];  // the end, or the unit direction of a ray
  int flags;
  int exclude;
  int zones;
};

// An object's frame: its world matrix and the segment carried into it.
struct Frame {
  float world[16];
  bool identity;
  float start[3];
  float second[3];  // the end, or the direction, in the object's frame
};

bool finite3(const float *v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

float distance3(const float *a, const float *b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool is_identity(const float *m) {
  for (int i = 0; i < 16; i++)
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  return true;
}

// The scene filters: excluded tag bits, switched off, not drawn, another
// zone, a level of detail that is not the nearest.
bool skipped(RX_OBI *obi, const Segment &s) {
  int tag = 0, state = 0, draw = 0, lod = 0;
  RX_obi_inq_user_tag(obi, &tag);
  if (tag & s.exclude) return true;
  if (RX_obi_inq_state(obi, &state) != 0 || state == 0) return true;
  if (RX_obi_inq_draw_state(obi, &draw) != 0 || draw == 0) return true;
  int zones = tag & GAME_TAG_ZONE_MASK;
  if (zones && !(zones & s.zones)) return true;
  RX_obi_inq_lod_state(obi, &lod);
  if (lod) {
    float near_distance = 0.0f, far_distance = 0.0f;
    RX_obi_inq_lod_range(obi, &near_distance, &far_distance);
    if (near_distance != 0.0f) return true;
  }
  return false;
}

// Whether the segment passes wide of the sphere about the object's whole
// box in world terms (its radius stretched by the matrix's Frobenius norm,
// which no direction exceeds): most objects are let go here, before their
// matrix is inverted.
bool out_of_reach(const Segment &s, const float *box, const float *m) {
  if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return false;
  float c[3], r2 = 0.0f, frob = 0.0f;
  for (int k = 0; k < 3; k++) {
    c[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
    float h = 0.5f * (box[2 * k + 1] - box[2 * k]);
    r2 += h * h;
  }
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) frob += m[4 * i + k] * m[4 * i + k];
  float w[3], d[3];
  for (int k = 0; k < 3; k++) {
    w[k] = c[0] * m[k] + c[1] * m[4 + k] + c[2] * m[8 + k] + m[12 + k] - s.origin[k];
    d[k] = (s.flags & SEGMENT_END) ? s.second[k] - s.origin[k] : s.second[k];
  }
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float t = dd > 0.0f ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0.0f;
  if (!(t > 0.0f)) t = 0.0f;
  if ((s.flags & SEGMENT_END) && t > 1.0f) t = 1.0f;
  float e2 = 0.0f;
  for (int k = 0; k < 3; k++) {
    float e = w[k] - t * d[k];
    e2 += e * e;
  }
  // A margin for rounding: only a clear miss is let go.
  return std::isfinite(e2) && e2 > r2 * frob * 1.001f + 1e-3f;
}

// The object's whole box as six planes and the segment in the object's
// frame; false when the object cannot be met: it has no box, the segment
// passes wide of it, or its world matrix cannot be inverted (the object is
// then skipped).
bool enter_frame(RX_OBI *obi, const Segment &s, float *planes, Frame *f) {
  float box[6];
  int state = -1;
  if (RX_obi_inq_bound(obi, box, &state) != 0 || state != RX_BOUND_VALID) return false;
  if (RX_obi_inq_matrix_world(obi, f->world) != 0) return false;
  if (out_of_reach(s, box, f->world)) return false;
  RX_box_to_planes(box, planes);
  f->identity = is_identity(f->world);
  if (f->identity) {
    std::memcpy(f->start, s.origin, sizeof f->start);
    std::memcpy(f->second, s.second, sizeof f->second);
    return true;
  }
  float inverse[16];
  if (InvertMatrix(f->world, inverse) != 0) return false;
  RX_vec_mul_mat4(s.origin, inverse, f->start);
  if (s.flags & SEGMENT_END) {
    RX_vec_mul_mat4(s.second, inverse, f->second);
  } else {
    const float tip[3] = {s.origin[0] + s.second[0], s.origin[1] + s.second[1], s.origin[2] + s.second[2]};
    float local_tip[3];
    RX_vec_mul_mat4(tip, inverse, local_tip);
    for (int k = 0; k < 3; k++) f->second[k] = local_tip[k] - f->start[k];
  }
  return finite3(f->start) && finite3(f->second);
}

void to_world(const Frame &f, const float *local, float *world) {
  if (f.identity) std::memcpy(world, local, 3 * sizeof(float));
  else RX_vec_mul_mat4(local, f.world, world);
}

RX_Geo *surface_of(RX_OBI *obi) {
  void *s = nullptr;
  RX_obi_inq_surface(obi, &s);
  RX_Geo *g = static_cast<RX_Geo *>(s);
  return g && RXI_geo_is_valid(g) ? g : nullptr;
}

// The object's surface met within its frame: the world point and distance.
bool surface_hit(RX_OBI *obi, const Segment &s, const Frame &f, const float *box_point,
                 RX_GeoFace **face, float *world_point, float *world_distance) {
  RX_Geo *g = surface_of(obi);
  if (!g || !(s.flags & SEGMENT_SURFACES)) return false;
  float d = -1.0f, p[3];
  if (SurfaceSegmentTest(g, obi, f.start, f.second, box_point, s.flags, face, &d, p) != 1) return false;
  to_world(f, p, world_point);
  *world_distance = distance3(world_point, s.origin);
  return true;
}

struct PartResult {
  RX_GeoFace *face;
  RX_OBI *part;
  float distance;  // -1: none yet
  float point[3];
  bool accepted;
};

void accept(PartResult *r, RX_OBI *part, RX_GeoFace *face, float distance, const float *point) {
  r->part = part;
  r->face = face;
  r->distance = distance;
  std::memcpy(r->point, point, 3 * sizeof(float));
  r->accepted = true;
}

bool nearer(float d, float best) { return best < 0.0f || d < best; }

// Whether an ancestor of the object carries a surface.
bool ancestor_surface(RX_OBI *obi) {
  RX_OBI *parent = nullptr;
  for (int depth = 0; RX_obi_inq_parent(obi, &parent) == 0 && parent && depth < 256; depth++) {
    if (surface_of(parent)) return true;
    obi = parent;
  }
  return false;
}

// The object (and with siblings its later siblings): below each whose
// whole box the segment meets, its children; then its own box and surface.
//
// A model whose loader hangs one surface on its top object for the whole
// tree (the OpenFlight loader does) has nothing of its own at the top and
// surfaceless parts below: there the top's surface is tested once the
// whole box is met, and the parts' boxes are not taken for solid - their
// faces are in the surface. covered: an ancestor carries a surface.
void parts(RX_OBI *obi, const Segment &s, PartResult *r, int depth, bool siblings, bool covered) {
  for (RX_OBI *next = nullptr; obi && depth < 256; obi = siblings ? next : nullptr) {
    next = nullptr;
    RX_obi_inq_sibling(obi, &next);
    if (skipped(obi, s)) continue;
    float planes[24], p[3];
    int hit = 0;
    Frame f;
    if (!enter_frame(obi, s, planes, &f)) continue;
    BoxSegmentTest(f.start, f.second, planes, s.flags, p, &hit);
    if (!hit) continue;
    RX_Geo *surface = surface_of(obi);
    RX_OBI *child = nullptr;
    RX_obi_inq_child(obi, &child);
    if (child) parts(child, s, r, depth + 1, true, covered || surface);
    RX_GeoFace *face = nullptr;
    float wp[3], wd = 0.0f;
    const bool surfaces = (s.flags & SEGMENT_SURFACES) != 0;
    // Its own geometry: the stored box of the object alone.
    if (RX_obi_inq_bound_planes_cached(obi, planes) != 0) {
      if (surface && surfaces && surface_hit(obi, s, f, p, &face, wp, &wd) && nearer(wd, r->distance))
        accept(r, obi, face, wd, wp);
      continue;
    }
    BoxSegmentTest(f.start, f.second, planes, s.flags, p, &hit);
    if (!hit) continue;
    if (surface && surfaces) {
      if (surface_hit(obi, s, f, p, &face, wp, &wd) && nearer(wd, r->distance)) accept(r, obi, face, wd, wp);
      continue;
    }
    if (covered && surfaces) continue;
    int inside = 0;
    PointInPlanes(f.start, planes, &inside);
    to_world(f, p, wp);
    wd = distance3(wp, s.origin);
    if (!inside && nearer(wd, r->distance)) accept(r, obi, nullptr, wd, wp);
  }
}

// The world segment of a test: false when it can meet nothing.
bool make_segment(const float *origin, const float *second, int flags, int exclude, Segment *s) {
  s->flags = flags;
  s->exclude = exclude;
  std::memcpy(s->origin, origin, sizeof s->origin);
  if (flags & SEGMENT_END) {
    std::memcpy(s->second, second, sizeof s->second);
    if (distance3(origin, second) == 0.0f) return false;
    s->zones = ZoneMaskOfBox(origin, second);
    return true;
  }
  float len = std::sqrt(second[0] * second[0] + second[1] * second[1] + second[2] * second[2]);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  for (int k = 0; k < 3; k++) s->second[k] = second[k] / len;
  // A ray has no far corner: it may reach every zone.
  s->zones = GAME_TAG_ZONE_MASK;
  return true;
}

void fill(SegmentHit *result, RX_OBI *object, RX_OBI *part, RX_GeoFace *face, float distance,
          const float *point) {
  result->HitFlag = 1;
  result->Object = object;
  result->ObjectId = GameInstanceId(object);
  result->Part = part;
  result->PartId = part ? GameInstanceId(part) : 0;
  result->Cell = face;
  result->Distance = distance;
  std::memcpy(result->Point, point, sizeof result->Point);
}

}  // namespace

int PartSegmentTest(RX_OBI *object, const float *origin, const float *second, int flags,
                    int exclude, RX_GeoFace **face, RX_OBI **part, float *distance, float *point) {
  if (!origin || !second || !face || !part || !distance || !point) return -1;
  if (!finite3(origin) || !finite3(second)) return -1;
  Segment s;
  if (!object || !make_segment(origin, second, flags, exclude, &s)) return 0;
  PartResult r{};
  r.distance = *distance;
  parts(object, s, &r, 0, true, ancestor_surface(object));
  if (!r.accepted) return 0;
  *face = r.face;
  *part = r.part;
  *distance = r.distance;
  std::memcpy(point, r.point, sizeof r.point);
  return 1;
}

int SceneSegmentTest(RX_SCN *scene, const float *origin, const float *second, int flags,
                     int exclude, SegmentHit *result) {
  if (result) {
    *result = SegmentHit{};
    result->Distance = -1.0f;
  }
  if (!scene || !origin || !second || !result) return -1;
  if (!finite3(origin) || !finite3(second)) return -1;
  // The scene's nodes are walked directly (asking the scene for the object
  // after each one would search its list every time); nothing run here
  // changes the scene. A node whose instance has gone is passed over.
  RX_SCNNode *node = nullptr;
  if (RX_scn_inq_first_node(scene, &node) != 0 || !node) return -1;
  Segment s;
  if (!make_segment(origin, second, flags, exclude, &s)) return 0;
  float best = -1.0f;
  for (; node; node = node->next) {
    RX_OBI *obi = GameInstanceLive(node->instance, node->instance_id);
    if (!obi) continue;
    float planes[24], p[3];
    int hit = 0;
    Frame f;
    if (skipped(obi, s) || !enter_frame(obi, s, planes, &f)) continue;
    BoxSegmentTest(f.start, f.second, planes, flags, p, &hit);
    if (!hit) continue;
    if (flags & SEGMENT_PARTS) {
      PartResult r{};
      r.distance = best;
      // The object alone: one placed in the scene that is another's child
      // does not bring its siblings in.
      parts(obi, s, &r, 0, false, ancestor_surface(obi));
      if (r.accepted && nearer(r.distance, best)) {
        best = r.distance;
        fill(result, obi, r.part, r.face, r.distance, r.point);
      }
      continue;
    }
    float wp[3];
    to_world(f, p, wp);
    float wd = distance3(wp, s.origin);
    int inside = 0;
    PointInPlanes(f.start, planes, &inside);
    if (!inside && !nearer(wd, best)) continue;
    if (surface_of(obi) && (flags & SEGMENT_SURFACES)) {
      RX_GeoFace *face = nullptr;
      float fp[3], fd = 0.0f;
      if (surface_hit(obi, s, f, p, &face, fp, &fd) && nearer(fd, best)) {
        best = fd;
        fill(result, obi, nullptr, face, fd, fp);
      }
    } else if (!inside) {
      best = wd;
      fill(result, obi, nullptr, nullptr, wd, wp);
    }
  }
  result->Distance = result->HitFlag ? best : -1.0f;
  return 0;
}
