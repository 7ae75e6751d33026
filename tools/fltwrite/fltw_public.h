// The OpenFlight writer: a model described as plain records (nodes, faces,
// vertices) becomes the bytes of a big-endian revision-1610 OpenFlight file.
//
// The palettes are built from what the faces use: every distinct indexed
// colour gets a colour palette entry, every material and texture a face
// names is written to its palette (numbered in order of first use), and
// every distinct vertex one vertex record (68-71 by what it carries).
// The same description always gives the same bytes.
//
// Coordinates are the file's own: z up, in the model's units. Matrices are
// row-major with the translation in the last row (points are row vectors).
//
// What the format cannot hold (a name or path too long for its field, a
// record over 65,535 bytes, more than 1,024 palette colours, a bad enum
// value, nodes nested deeper than the 255 levels loaders take) is an error
// with a message; nothing is ever cut.
//
// How the game's loader reads what is written here: a node's or face's
// comment is directive text ("#structure", "#geometry name=ROAD", ...);
// imported with mtl_retain, lit faces (light mode 2 or 3) get materials
// named "<model>/<n>", n counting their distinct colour and material pairs
// from 0 in writing order (a node's faces, then its children, depth first);
// textures are known by their file's base name ("maps/grass.rgb" is
// "grass"); a billboard face turns about its centre.
//
// Typical use:
//   FLTW_Model m;                       // name "TANK", units metres
//   m.name = "TANK";
//   FLTW_Node &body = fltw_add_node(&m.nodes, FLTW_OBJECT, "body");
//   FLTW_Face &f = fltw_add_face(&body, "top");
//   fltw_face_color(&f, 200, 40, 40);
//   fltw_face_vertex(&f, 0, 0, 1); ...
//   std::vector<uint8_t> bytes; std::string error;
//   if (fltw_write(&m, &bytes, &error) != 0) ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds of node.
enum FLTW_NodeKind {
  FLTW_GROUP = 2,
  FLTW_OBJECT = 4,
  FLTW_DOF = 14,
  FLTW_EXTERNAL_REF = 63,
  FLTW_LOD = 73,
  FLTW_SWITCH = 96,
  FLTW_LIGHT_POINT = 111,
};

// How a face or a vertex is coloured.
enum FLTW_ColorKind {
  FLTW_COLOR_NONE = 0,    // no colour (white to readers)
  FLTW_COLOR_INDEX = 1,   // a colour palette entry with an intensity
  FLTW_COLOR_PACKED = 2,  // the 8-bit red, green, blue in the record itself
};

// Face light modes and draw types, as the file stores them.
enum { FLTW_LIGHT_FLAT = 0, FLTW_LIGHT_GOURAUD = 1, FLTW_LIGHT_LIT = 2, FLTW_LIGHT_LIT_GOURAUD = 3 };
enum {
  FLTW_DRAW_SOLID = 0,           // back faces culled
  FLTW_DRAW_SOLID_TWO_SIDED = 1,
  FLTW_DRAW_WIRE_CLOSED = 2,
  FLTW_DRAW_WIRE = 3,
  FLTW_DRAW_OMNI_LIGHT = 8,
  FLTW_DRAW_UNI_LIGHT = 9,
  FLTW_DRAW_BI_LIGHT = 10,
};
// Billboard (template) modes of a face.
enum { FLTW_BILLBOARD_NONE = 0, FLTW_BILLBOARD_AXIAL = 2, FLTW_BILLBOARD_POINT = 4 };

struct FLTW_Color {
  int kind = FLTW_COLOR_NONE;
  uint8_t rgb[3] = {255, 255, 255};
  int intensity = 127;  // 0..127, indexed colours only
};

struct FLTW_Vertex {
  double pos[3] = {0, 0, 0};
  bool has_normal = false;
  float normal[3] = {0, 0, 1};
  bool has_uv = false;
  float uv[2] = {0, 0};
  FLTW_Color color;
};

struct FLTW_Material {
  std::string name;  // at most 11 characters
  float ambient[3] = {1, 1, 1};
  float diffuse[3] = {1, 1, 1};
  float specular[3] = {0, 0, 0};
  float emission[3] = {0, 0, 0};
  float shininess = 0;
  float alpha = 1;
};

struct FLTW_Face {
  std::string name;
  std::string comment;  // directive text, written as a comment record
  std::vector<FLTW_Vertex> vertices;
  FLTW_Color color;
  int material = -1;  // index into FLTW_Model::materials, -1 none
  int texture = -1;   // index into FLTW_Model::textures, -1 none
  int light_mode = FLTW_LIGHT_FLAT;
  int draw_type = FLTW_DRAW_SOLID;
  int billboard = FLTW_BILLBOARD_NONE;
  uint16_t transparency = 0;  // 0 opaque .. 65535 clear
  std::vector<FLTW_Face> subfaces;  // drawn over this face
};

// Degree of freedom: a local frame (origin, a point on its x axis, a point
// in its xy plane) and ranges {min, max, current, increment} per axis.
struct FLTW_Dof {
  double origin[3] = {0, 0, 0};
  double point_x[3] = {1, 0, 0};
  double point_xy[3] = {0, 1, 0};
  double translate[3][4] = {};  // x, y, z
  double rotate[3][4] = {};     // pitch (about x), roll (about y), yaw (about z), degrees
  double scale[3][4] = {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};  // x, y, z
  bool limit_translate[3] = {};
  bool limit_rotate[3] = {};
  bool limit_scale[3] = {};
};

// Light point appearance; the points themselves are the node's vertices.
struct FLTW_LightPoint {
  int display_mode = 0;   // 0 raster, 1 calligraphic, 2 either
  float intensity = 1;
  float min_pixel = 1, max_pixel = 8, actual_size = 0.25f;
  int directionality = 0;  // 0 omni, 1 unidirectional, 2 bidirectional
  float horizontal_lobe = 360, vertical_lobe = 360, lobe_roll = 0;
  float animation_period = 0, animation_phase = 0, animation_enabled = 0;
  uint32_t flags = 0;
  float axis[3] = {0, 0, 1};
};

struct FLTW_Node {
  int kind = FLTW_GROUP;
  std::string name;
  std::string comment;  // directive text, written as a comment record
  bool has_matrix = false;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int replicate = -1;  // replication count, -1 none (needs a matrix)
  std::vector<FLTW_Face> faces;
  std::vector<FLTW_Node> children;
  // Group: 0 none, 1 forward animation (children in turn), 2 swing.
  int animation = 0;
  // Object: not lit.
  bool unlit = false;
  // Level of detail: shown between switch_out (near) and switch_in (far).
  double switch_in = 0, switch_out = 0;
  double lod_center[3] = {0, 0, 0};
  // Switch: mask words, words_per_mask each; bit n of a mask shows child n.
  int switch_current = 0;
  int words_per_mask = 1;
  std::vector<uint32_t> masks;
  FLTW_Dof dof;
  std::string file;  // external reference: the file named
  FLTW_LightPoint light;
  std::vector<FLTW_Vertex> points;  // light point: one light per vertex
};

struct FLTW_Model {
  std::string name = "db";
  std::string comment;  // directive text of the whole model
  int units = 0;         // 0 metres, 1 kilometres, 4 feet, 5 inches, 8 nautical miles
  std::vector<FLTW_Material> materials;
  std::vector<std::string> textures;  // file names as written in the file
  std::vector<FLTW_Node> nodes;       // the top-level list
};

// Builders that return the new element (valid until the vector grows).
FLTW_Node &fltw_add_node(std::vector<FLTW_Node> *list, int kind, const char *name);
FLTW_Face &fltw_add_face(FLTW_Node *node, const char *name);
void fltw_face_color(FLTW_Face *face, int r, int g, int b);         // indexed, full intensity
void fltw_face_packed_color(FLTW_Face *face, int r, int g, int b);  // packed
FLTW_Vertex &fltw_face_vertex(FLTW_Face *face, double x, double y, double z);
int fltw_add_material(FLTW_Model *model, const FLTW_Material &material);  // its index
int fltw_add_texture(FLTW_Model *model, const char *file);                // its index (reused)

// The file's bytes. 0, or -1 with *error saying what the format cannot
// hold and where ("TANK/body/top: ...").
int fltw_write(const FLTW_Model *model, std::vector<uint8_t> *out, std::string *error);
// Writes the bytes to a file (through a temporary file renamed in place).
int fltw_write_file(const FLTW_Model *model, const char *path, std::string *error);

// Sample models: every record kind the writer writes (for_osg leaves out
// what OpenSceneGraph's reader does not keep: replication, and light
// points outside the faces' box), with an external reference to
// "part.flt", the model fltw_sample_part gives; a grid of cells x cells
// lit, coloured squares (2 cells^2 triangles).
FLTW_Model fltw_sample_every_kind(bool for_osg);
FLTW_Model fltw_sample_part();
FLTW_Model fltw_sample_grid(int cells);
// A face of four corners: the unit square in the xy plane at (x, y, z).
FLTW_Face &fltw_sample_square(FLTW_Node *node, const char *name, double x, double y, double z);
