// Differential tests of the geometry pipeline against Mesa: the same GL call
// trace runs on our library (its renderers drawing into the recording
// Direct3D device) and in the reference player (OSMesa in feedback mode,
// GL_3D_COLOR_TEXTURE). Every vertex the device received must match a
// vertex Mesa reports - window position, depth, colour and texture
// coordinates - primitive by primitive in drawing order: each polygon Mesa
// reports is covered by as many of our triangles as its fan has, each made
// of its vertices (Mesa reports a clipped polygon, our device receives its
// fan), each line segment and point matches Mesa's, and the counts agree.
//
// Differences the library makes on purpose are kept out of the traces or
// undone before comparing, each by name:
//  - kObjectSpaceLighting: lighting runs in object space; the traces use
//    rigid modelview matrices, where both spaces give the same colours.
//  - kBackFaceNormals: a back face is lit with its normal turned round (two
//    sided lighting always on); lit traces show front faces only.
//  - kIntegerColourScaling: integer colour calls scale differently; the
//    traces give colours as floats.
//  - kOrthoDepth: orthographic depth is 0.5 + 0.48 z, not 0.5 + 0.5 z; undone.
//  - kFlippedT: the device gets 1 - t and rows counted from the top; undone.
//  - kSingleTexturePath: perspective with one texture unit ignores texture
//    generation and the texture matrix; those traces use orthographic views.
//  - kColourBytes: colours reach the device as bytes; compared within 1/255.
//  - kReversedWinding: the device receives each triangle wound the other way
//    (its front faces turn clockwise); areas are compared with the sign
//    turned.
//  - kFanStart: Mesa reports a clipped polygon, and a quad, as triangles of
//    a fan that may start at another vertex than ours (or split the quad
//    along the other diagonal). Where triangles fail alone, a run of k of
//    Mesa's (at most k + 2 vertices together) is compared with k of ours.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "gltrace_public.h"
#include "krv_oracle.h"
#include "pipe_test_util.h"

namespace {

struct RefVertex {
  float v[11];  // x y z r g b a s t r q
};

// What was drawn, primitive by primitive in drawing order: polygons (Mesa
// reports a clipped polygon whole, unclipped quads as two triangles),
// triangles (our device's lists), line segments and points.
struct Prims {
  std::vector<std::vector<RefVertex>> polygons;
  std::vector<std::vector<RefVertex>> segments;
  std::vector<RefVertex> points;
};

// Reads the reference player's feedback dump: each polygon token opens a
// polygon of the given count, each line token (reset or not) one segment of
// two vertices, each point token one point.
bool ParseFeedback(const std::string &out, Prims *p, std::string *why) {
  std::istringstream in(out);
  std::string line;
  std::vector<RefVertex> *into = nullptr;
  size_t want = 0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string word;
    w >> word;
    if (word == "feedback") continue;
    if (into && into->size() == want) into = nullptr;
    if (word == "GL_POLYGON_TOKEN") {
      int n = 0;
      w >> n;
      p->polygons.emplace_back();
      into = &p->polygons.back();
      want = size_t(n);
    } else if (word == "GL_LINE_TOKEN" || word == "GL_LINE_RESET_TOKEN") {
      p->segments.emplace_back();
      into = &p->segments.back();
      want = 2;
    } else if (word == "GL_POINT_TOKEN") {
      p->points.emplace_back();
      into = nullptr;
      want = 0;
      std::getline(in, line);
      std::istringstream v(line);
      v >> word;
      if (word != "vertex") break;
      for (float &c : p->points.back().v) v >> c;
    } else if (word == "vertex" && into) {
      RefVertex v;
      for (float &c : v.v) w >> c;
      into->push_back(v);
    } else {
      *why = "unexpected line: " + line;
      return false;
    }
  }
  for (const auto &poly : p->polygons)
    if (poly.size() < 3) {
      *why = "a polygon of fewer than three vertices";
      return false;
    }
  for (const auto &seg : p->segments)
    if (seg.size() != 2) {
      *why = "a line segment without two vertices";
      return false;
    }
  return true;
}

// Our device's vertices in Mesa's terms.
RefVertex FromDevice(const D3DTLVERTEX &d, bool ortho) {
  RefVertex r = {};
  r.v[0] = d.sx;
  r.v[1] = 64.0f - d.sy;
  r.v[2] = ortho ? 0.5f + 0.5f * (d.sz - 0.5f) / 0.48f : d.sz;  // kOrthoDepth
  r.v[3] = d.color[2] / 255.0f;
  r.v[4] = d.color[1] / 255.0f;
  r.v[5] = d.color[0] / 255.0f;
  r.v[6] = d.color[3] / 255.0f;
  r.v[7] = d.tu;
  r.v[8] = 1.0f - d.tv;  // kFlippedT
  r.v[10] = 1.0f;
  return r;
}

bool Near(const RefVertex &a, const RefVertex &b, bool tex, std::string *why) {
  const float tol[] = {0.02f, 0.02f, 2e-4f, 0.006f, 0.006f, 0.006f, 0.006f, 2e-4f, 2e-4f};
  float q = b.v[10] != 0.0f ? b.v[10] : 1.0f;
  for (int i = 0; i < 9; i++) {
    if (i >= 7 && !tex) break;
    float want = i >= 7 ? b.v[i] / q : b.v[i];
    if (!(std::fabs(a.v[i] - want) <= tol[i])) {
      if (why) *why = "component " + std::to_string(i);
      return false;
    }
  }
  return true;
}

std::string Show(const RefVertex &v) {
  std::string s;
  for (float c : v.v) s += std::to_string(c) + " ";
  return s;
}

// Twice the signed area of a polygon in window coordinates.
float Area2(const std::vector<RefVertex> &p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const RefVertex &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.v[0] * v.v[1] - v.v[0] * u.v[1];
  }
  return a;
}

// "" when the triangles are made of different vertices of the polygon each
// and together cover it (kReversedWinding: with the opposite winding), else
// what differs.
std::string CoverPolygon(const std::vector<RefVertex> *tris, size_t count, const std::vector<RefVertex> &poly,
                         float want_area2, bool tex) {
  float area = 0;
  for (size_t t = 0; t < count; t++) {
    // A triangle with no area (two clip vertices on one corner of the
    // screen) may use one vertex twice.
    bool flat = std::fabs(Area2(tris[t])) < 0.01f;
    int used[3] = {-1, -1, -1};
    for (int c = 0; c < 3; c++) {
      for (size_t j = 0; j < poly.size() && used[c] < 0; j++) {
        if (!flat && ((c > 0 && used[0] == int(j)) || (c > 1 && used[1] == int(j)))) continue;
        if (Near(tris[t][c], poly[j], tex, nullptr)) used[c] = int(j);
      }
      if (used[c] < 0) return "triangle corner " + std::to_string(c) + " is none of its vertices: " + Show(tris[t][c]);
    }
    area += Area2(tris[t]);
  }
  if (!(std::fabs(-area - want_area2) <= 0.02f * std::fabs(want_area2) + 0.05f))
    return "the triangles cover " + std::to_string(-area / 2) + " instead of " + std::to_string(want_area2 / 2);
  return "";
}

// Our triangles, in order, against Mesa's polygons, in order: a polygon of
// n vertices takes the next n - 2 triangles, each made of three different
// vertices of that polygon, and together as large as it. So a lost,
// doubled, misplaced or turned triangle shows.
void ExpectSamePolygons(const std::vector<std::vector<RefVertex>> &ours,
                        const std::vector<std::vector<RefVertex>> &mesa, bool tex) {
  size_t next = 0;
  for (size_t p = 0; p < mesa.size(); p++) {
    const std::vector<RefVertex> &poly = mesa[p];
    size_t count = poly.size() - 2;
    ASSERT_LE(next + count, ours.size()) << "Mesa's polygon " << p << " has no triangles of ours left";
    std::string why = CoverPolygon(&ours[next], count, poly, Area2(poly), tex);
    // kFanStart: the clipped polygon as a run of k triangles of Mesa's,
    // fanned from another vertex, against k of ours.
    size_t run = 0;
    if (!why.empty() && count == 1) {
      std::vector<RefVertex> merged = poly;
      float area = Area2(poly);
      for (size_t k = 2; p + k <= mesa.size() && mesa[p + k - 1].size() == 3 && next + k <= ours.size(); k++) {
        for (const RefVertex &v : mesa[p + k - 1]) {
          bool seen = false;
          for (const RefVertex &q : merged) seen = seen || Near(v, q, tex, nullptr);
          if (!seen) merged.push_back(v);
        }
        area += Area2(mesa[p + k - 1]);
        if (merged.size() <= k + 2 && CoverPolygon(&ours[next], k, merged, area, tex).empty()) {
          run = k;
          break;
        }
      }
    }
    if (run) {
      next += run;
      p += run - 1;
      continue;
    }
    EXPECT_EQ(why, "") << "Mesa's polygon " << p << " against our triangles from " << next;
    next += count;
  }
  EXPECT_EQ(next, ours.size()) << "triangles of ours beyond Mesa's polygons";
}

// Segments and points, one by one in order.
void ExpectSameSequence(const char *what, const std::vector<std::vector<RefVertex>> &ours,
                        const std::vector<std::vector<RefVertex>> &mesa, bool tex) {
  ASSERT_EQ(ours.size(), mesa.size()) << what;
  for (size_t i = 0; i < ours.size(); i++) {
    ASSERT_EQ(ours[i].size(), mesa[i].size()) << what << " " << i;
    for (size_t c = 0; c < ours[i].size(); c++) {
      std::string why;
      EXPECT_TRUE(Near(ours[i][c], mesa[i][c], tex, &why))
          << what << " " << i << " vertex " << c << " differs in " << why << ": ours " << Show(ours[i][c])
          << " Mesa's " << Show(mesa[i][c]);
    }
  }
}

class PipeReference : public PipeTest {
 protected:
  void SetUp() override {
    KRV_REQUIRE_ORACLE(gltrace_reference_missing());
    PipeTest::SetUp();
  }

  // Runs `body` on both libraries and compares what they drew.
  // With `fog` set (linear fog from fog[0] to fog[1], drawn per vertex),
  // every vertex the device receives, those clipping made included, carries
  // the fog byte of its eye distance 1 / rhw: (end - z) / (end - start).
  void Compare(const std::string &body, bool ortho, bool tex, const float *fog = nullptr) {
    std::string head = "glViewport 0 0 64 64\n";
    std::string mesa_out, err;
    ASSERT_EQ(0, gltrace_run_reference(head + "feedback begin 100000 GL_3D_COLOR_TEXTURE\n" + body +
                                           "feedback end\n",
                                       GLT_RefOptions{}, &mesa_out, &err))
        << err;
    Prims mesa;
    std::string why;
    ASSERT_TRUE(ParseFeedback(mesa_out, &mesa, &why)) << why;
    std::string our_out;
    ASSERT_EQ(0, gltrace_run_text(head + body, &our_out, &err)) << err;

    Prims ours;
    std::vector<std::vector<RefVertex>> triangles, points;
    for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
      std::vector<D3DTLVERTEX> corners;
      if (d.indexed)
        for (uint16_t i : d.indices) corners.push_back(d.vertices.at(i));
      else
        corners = d.vertices;
      size_t per = d.prim == D3DPT_TRIANGLELIST ? 3 : d.prim == D3DPT_LINELIST ? 2 : 1;
      ASSERT_EQ(corners.size() % per, 0u) << "a draw call with a partial primitive";
      std::vector<std::vector<RefVertex>> *into = per == 3 ? &triangles : per == 2 ? &ours.segments : &points;
      for (size_t i = 0; i < corners.size(); i += per) {
        into->emplace_back();
        for (size_t c = 0; c < per; c++) into->back().push_back(FromDevice(corners[i + c], ortho));
      }
    }
    EXPECT_GT(mesa.polygons.size() + mesa.segments.size() + mesa.points.size(), 0u) << "nothing drawn";
    size_t mesa_triangles = 0;
    for (const auto &poly : mesa.polygons) mesa_triangles += poly.size() - 2;
    EXPECT_EQ(mesa_triangles, triangles.size());
    EXPECT_EQ(mesa.segments.size(), ours.segments.size());
    EXPECT_EQ(mesa.points.size(), points.size());
    ExpectSamePolygons(triangles, mesa.polygons, tex);
    ExpectSameSequence("line segment", ours.segments, mesa.segments, tex);
    std::vector<std::vector<RefVertex>> mesa_points;
    for (const RefVertex &v : mesa.points) mesa_points.push_back({v});
    ExpectSameSequence("point", points, mesa_points, false);
    if (fog) {
      int checked = 0;
      for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
        for (const D3DTLVERTEX &v : d.vertices) {
          double z = 1.0 / v.rhw;
          double f = (fog[1] - z) / (fog[1] - fog[0]);
          f = f < 0 ? 0 : f > 1 ? 1 : f;
          EXPECT_NEAR(v.specular[3], f * 255, 1.5) << "fog of the vertex at eye distance " << z;
          checked++;
        }
      }
      EXPECT_GT(checked, 0);
    }
  }
};

const char *const kOrtho =
    "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglOrtho -1 1 -1 1 -1 1\n"
    "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n";
const char *const kFrustum =
    "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglFrustum -1 1 -1 1 1 10\n"
    "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n";

}  // namespace

TEST_F(PipeReference, ColouredTexturedPrimitivesOrthographic) {
  Compare(std::string(kOrtho) +
              "glEnable GL_TEXTURE_2D\n"
              "glBegin GL_TRIANGLES\n"
              "glColor4f 1 0 0 1\nglTexCoord2f 0 0\nglVertex3f -0.9 -0.9 0.5\n"
              "glColor4f 0 1 0 0.5\nglTexCoord2f 1 0\nglVertex3f 0.9 -0.8 0\n"
              "glColor4f 0 0 1 1\nglTexCoord2f 0.5 1\nglVertex3f 0 0.9 -0.5\n"
              "glEnd\n"
              "glBegin GL_QUAD_STRIP\n"
              "glColor4f 0.2 0.4 0.6 1\nglTexCoord2f 0 0\nglVertex3f -0.5 -0.5 0\n"
              "glTexCoord2f 0 1\nglVertex3f -0.5 0.5 0\n"
              "glColor4f 0.7 0.1 0.3 0.25\nglTexCoord2f 1 0\nglVertex3f 0 -0.5 0.2\n"
              "glTexCoord2f 1 1\nglVertex3f 0 0.5 0.2\n"
              "glTexCoord2f 2 0\nglVertex3f 0.5 -0.5 0\n"
              "glTexCoord2f 2 1\nglVertex3f 0.5 0.5 0\n"
              "glEnd\n"
              "glBegin GL_TRIANGLE_FAN\n"
              "glColor4f 1 1 0 1\nglVertex3f 0 0 0\nglVertex3f 0.3 0 0\nglVertex3f 0.2 0.2 0\n"
              "glVertex3f 0 0.3 0\nglEnd\n",
          true, true);
}

TEST_F(PipeReference, PerspectiveClippingAgainstEveryPlane) {
  Compare(std::string(kFrustum) +
              "glEnable GL_TEXTURE_2D\n"
              "glBegin GL_TRIANGLES\n"
              // Through the near plane and out of the left side.
              "glColor4f 1 0 0 1\nglTexCoord2f 0 0\nglVertex3f -3 -0.5 -2\n"
              "glColor4f 0 1 0 1\nglTexCoord2f 1 0\nglVertex3f 0.5 -0.5 -0.2\n"
              "glColor4f 0 0 1 1\nglTexCoord2f 0 1\nglVertex3f 0 0.5 -3\n"
              // Beyond the far plane on one corner, above the top on another.
              "glColor4f 1 1 0 1\nglTexCoord2f 0 0\nglVertex3f -1 -1 -4\n"
              "glColor4f 0 1 1 1\nglTexCoord2f 1 0\nglVertex3f 1 -1 -14\n"
              "glColor4f 1 0 1 1\nglTexCoord2f 0 1\nglVertex3f 0 9 -5\n"
              "glEnd\n",
          false, true);
}

TEST_F(PipeReference, LitFrontFacesUnderARigidModelview) {
  Compare(std::string(kFrustum) +
              "glTranslatef 0.2 -0.1 -4\nglRotatef 30 0 1 0\nglRotatef -20 1 0 0\n"
              "glEnable GL_LIGHTING\nglEnable GL_LIGHT0\nglEnable GL_LIGHT1\n"
              "glLightfv GL_LIGHT0 GL_POSITION 0.3 0.5 1 0\n"
              "glLightfv GL_LIGHT0 GL_DIFFUSE 0.8 0.7 0.6 1\n"
              "glLightfv GL_LIGHT1 GL_POSITION 1 1 1 1\n"
              "glLightfv GL_LIGHT1 GL_DIFFUSE 0.3 0.3 0.9 1\n"
              "glLightfv GL_LIGHT1 GL_SPECULAR 0 0 0 1\n"
              "glLightf GL_LIGHT1 GL_LINEAR_ATTENUATION 0.2\n"
              "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT 0.3 0.2 0.1 1\n"
              "glMaterialfv GL_FRONT_AND_BACK GL_DIFFUSE 0.9 0.8 0.7 0.75\n"
              "glMaterialfv GL_FRONT_AND_BACK GL_SPECULAR 0.5 0.5 0.5 1\n"
              "glMaterialf GL_FRONT_AND_BACK GL_SHININESS 12\n"
              "glBegin GL_QUADS\n"
              "glNormal3f 0 0 1\nglVertex3f -1 -1 0\n"
              "glNormal3f 0.6 0 0.8\nglVertex3f 1 -1 0\n"
              "glNormal3f 0 0.6 0.8\nglVertex3f 1 1 0\n"
              "glNormal3f 0 0 1\nglVertex3f -1 1 0\n"
              "glEnd\n",
          false, false);
}

TEST_F(PipeReference, GeneratedCoordinatesAndTheTextureMatrix) {
  // Mesa generates coordinates only for a complete texture.
  Compare(std::string(kOrtho) +
              "teximage GL_TEXTURE_2D 0 GL_RGBA 8 8 0 GL_RGBA GL_UNSIGNED_BYTE checker 2 "
              "ff0000ff 0000ffff\n"
              "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_NEAREST\n"
              "glEnable GL_TEXTURE_2D\n"
              "glTexGeni GL_S GL_TEXTURE_GEN_MODE GL_OBJECT_LINEAR\n"
              "glTexGenfv GL_S GL_OBJECT_PLANE 0.5 0 0 0.5\n"
              "glTexGeni GL_T GL_TEXTURE_GEN_MODE GL_EYE_LINEAR\n"
              "glTexGenfv GL_T GL_EYE_PLANE 0 0.5 0.25 0.5\n"
              "glEnable GL_TEXTURE_GEN_S\nglEnable GL_TEXTURE_GEN_T\n"
              "glMatrixMode GL_TEXTURE\nglScalef 2 3 1\nglTranslatef 0.1 0.2 0\n"
              "glMatrixMode GL_MODELVIEW\nglRotatef 20 0 0 1\n"
              "glBegin GL_TRIANGLES\n"
              "glVertex3f -0.8 -0.6 0\nglVertex3f 0.7 -0.5 0.3\nglVertex3f 0 0.8 -0.2\n"
              "glEnd\n",
          true, true);
}

TEST_F(PipeReference, LinesAndPoints) {
  Compare(std::string(kFrustum) +
              "glEnable GL_TEXTURE_2D\n"
              "glBegin GL_LINES\n"
              "glColor4f 1 0 0 1\nglTexCoord2f 0 0\nglVertex3f -0.5 -0.5 -2\n"
              "glColor4f 0 0 1 1\nglTexCoord2f 1 1\nglVertex3f 0.5 0.4 -3\n"
              // Leaves through the right side.
              "glColor4f 0 1 0 1\nglTexCoord2f 0 0\nglVertex3f 0 0 -2\n"
              "glColor4f 1 1 1 1\nglTexCoord2f 1 0\nglVertex3f 9 0.2 -3\n"
              // Wholly outside.
              "glVertex3f 9 9 -3\nglVertex3f 8 9 -3\n"
              "glEnd\n"
              "glBegin GL_LINE_LOOP\n"
              "glColor4f 0.5 0.5 0 1\nglVertex3f -0.2 -0.2 -2\nglVertex3f 0.2 -0.2 -2\n"
              "glVertex3f 0 0.2 -2\nglEnd\n"
              "glBegin GL_POINTS\n"
              "glColor4f 0.3 0.6 0.9 1\nglVertex3f 0.1 0.1 -2\nglVertex3f -0.4 0.3 -5\n"
              "glVertex3f 9 0 -2\nglVertex3f 0 0 -20\n"
              "glEnd\n",
          false, true);
}

TEST_F(PipeReference, CullingKeepsTheSameFaces) {
  Compare(std::string(kFrustum) +
              "glEnable GL_CULL_FACE\nglCullFace GL_BACK\n"
              "glBegin GL_TRIANGLES\n"
              "glColor4f 1 0 0 1\nglVertex3f -0.5 -0.5 -2\nglVertex3f 0.5 -0.5 -2\n"
              "glVertex3f 0 0.5 -2\n"
              "glColor4f 0 1 0 1\nglVertex3f -0.5 -0.5 -3\nglVertex3f 0 0.5 -3\n"
              "glVertex3f 0.5 -0.5 -3\n"
              "glEnd\n"
              "glCullFace GL_FRONT\n"
              "glBegin GL_TRIANGLES\n"
              "glColor4f 0 0 1 1\nglVertex3f -0.3 -0.3 -4\nglVertex3f 0 0.3 -4\n"
              "glVertex3f 0.3 -0.3 -4\n"
              "glEnd\n",
          false, false);
}

// A spot light with an exponent and quadratic attenuation over a grid of
// vertices inside and outside its cone, at several distances.
TEST_F(PipeReference, SpotLightWithExponentAndQuadraticAttenuation) {
  std::string body = std::string(kFrustum) +
                     "glEnable GL_LIGHTING\nglEnable GL_LIGHT0\nglEnable GL_LIGHT1\n"
                     "glLightfv GL_LIGHT0 GL_DIFFUSE 0 0 0 1\nglLightfv GL_LIGHT0 GL_SPECULAR 0 0 0 1\n"
                     "glLightfv GL_LIGHT1 GL_POSITION 0.2 -0.1 0 1\n"
                     "glLightfv GL_LIGHT1 GL_SPOT_DIRECTION 0.15 0.05 -1\n"
                     "glLightf GL_LIGHT1 GL_SPOT_CUTOFF 35\nglLightf GL_LIGHT1 GL_SPOT_EXPONENT 12\n"
                     "glLightfv GL_LIGHT1 GL_DIFFUSE 0.9 0.8 1 1\nglLightfv GL_LIGHT1 GL_SPECULAR 0 0 0 1\n"
                     "glLightf GL_LIGHT1 GL_CONSTANT_ATTENUATION 0.5\n"
                     "glLightf GL_LIGHT1 GL_QUADRATIC_ATTENUATION 0.12\n"
                     "glLightModelfv GL_LIGHT_MODEL_AMBIENT 0.05 0.05 0.05 1\n"
                     "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT 1 1 1 1\n"
                     "glMaterialfv GL_FRONT_AND_BACK GL_DIFFUSE 1 1 1 1\n"
                     "glMaterialfv GL_FRONT_AND_BACK GL_SPECULAR 0 0 0 1\n"
                     "glNormal3f 0 0 1\nglBegin GL_TRIANGLES\n";
  // A 6 x 6 grid on a plane that recedes from z = -2 to z = -5.
  auto corner = [](int i, int j) {
    float x = -2.4f + 0.8f * float(i), y = -2.4f + 0.8f * float(j);
    float z = -2.0f - 0.5f * float(j);
    return "glVertex3f " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  };
  for (int j = 0; j < 6; j++)
    for (int i = 0; i < 6; i++)
      body += corner(i, j) + corner(i + 1, j) + corner(i + 1, j + 1) + corner(i, j) + corner(i + 1, j + 1) +
              corner(i, j + 1);
  body += "glEnd\n";
  Compare(body, false, false);
}

// Orthographic primitives that cross the near and far planes of a view
// whose near and far values differ in size.
TEST_F(PipeReference, OrthographicClippingAtNearAndFar) {
  Compare("glMatrixMode GL_PROJECTION\nglLoadIdentity\nglOrtho -1 1 -1 1 0.5 4\n"
          "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n"
          "glBegin GL_TRIANGLES\n"
          // Through the near plane (z = -0.5).
          "glColor4f 1 0 0 1\nglVertex3f -0.8 -0.7 0.5\n"
          "glColor4f 0 1 0 1\nglVertex3f 0.7 -0.6 -2\n"
          "glColor4f 0 0 1 1\nglVertex3f 0 0.8 -1.5\n"
          // Through the far plane (z = -4).
          "glColor4f 1 1 0 1\nglVertex3f -0.6 -0.2 -3\n"
          "glColor4f 0 1 1 1\nglVertex3f 0.6 -0.3 -6\n"
          "glColor4f 1 0 1 1\nglVertex3f 0.1 0.7 -2\n"
          "glEnd\n"
          "glBegin GL_LINES\n"
          "glColor4f 1 1 1 1\nglVertex3f -0.5 0.5 0\nglColor4f 0 0 0 1\nglVertex3f 0.5 0.4 -5\n"
          "glEnd\n",
          true, false);
}

// Fogged primitives crossing the near and side planes: the vertices that
// clipping makes carry the fog of their own distance.
TEST_F(PipeReference, FoggedPrimitivesAcrossTheClipPlanes) {
  prl_d3d_target.vertex_fog = 1;
  const float fog[2] = {1.5f, 7.0f};
  Compare(std::string(kFrustum) +
              "glFogi GL_FOG_MODE GL_LINEAR\nglFogf GL_FOG_START 1.5\nglFogf GL_FOG_END 7\n"
              "glEnable GL_FOG\n"
              // One colour: the test is about fog, not colour rounding.
              "glColor4f 0.9 0.8 0.7 1\n"
              "glBegin GL_TRIANGLES\n"
              // Through the near plane and out of the left side.
              "glVertex3f -3 -0.5 -2\nglVertex3f 0.5 -0.5 -0.2\nglVertex3f 0 0.5 -6\n"
              // Out of the right side, far away.
              "glVertex3f 0 -1 -3\nglVertex3f 12 -1 -8\nglVertex3f 0 2 -9\n"
              "glEnd\n"
              "glBegin GL_LINES\n"
              "glVertex3f 0 0 -0.5\nglVertex3f 0.5 0.2 -6\n"
              "glEnd\n",
          false, false, fog);
}
