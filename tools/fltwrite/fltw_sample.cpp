// Sample models of the OpenFlight writer: a model of every record kind
// (for tests and fuzzing seeds) and a grid of a given size (for
// benchmarks and the mesh builder's tests).

#include "fltw_public.h"

// A face of four corners: a unit square in the xy plane at an offset.
FLTW_Face &fltw_sample_square(FLTW_Node *n, const char *name, double x, double y, double z) {
  // The corners run counterclockwise seen from above (+z). The face is indexed green until the
  // caller recolours it.
  FLTW_Face &f = fltw_add_face(n, name);
  fltw_face_color(&f, 40, 200, 40);
  fltw_face_vertex(&f, x, y, z);
  fltw_face_vertex(&f, x + 1, y, z);
  fltw_face_vertex(&f, x + 1, y + 1, z);
  fltw_face_vertex(&f, x, y + 1, z);
  return f;
}

// Adding a sibling can move the vector that holds the earlier ones, so each child of root is
// completed before the next is added, and its reference is not used afterwards. root itself stays
// valid because m.nodes receives no second node.
FLTW_Model fltw_sample_every_kind(bool for_osg) {
  FLTW_Model m;
  m.name = "every";
  m.comment = "#lighting";
  FLTW_Material steel;
  steel.name = "steel";
  steel.diffuse[0] = 0.5f;
  steel.specular[1] = 0.25f;
  steel.shininess = 32;
  int mat = fltw_add_material(&m, steel);
  int tex = fltw_add_texture(&m, "maps/checker.rgb");
  FLTW_Node &root = fltw_add_node(&m.nodes, FLTW_GROUP, "root");
  FLTW_Node &body = fltw_add_node(&root.children, FLTW_OBJECT, "body_with_a_long_name");
  body.comment = "#structure";
  // Vertex records 68 to 71: colour only, with a normal, with both, with
  // texture coordinates.
  FLTW_Face &lit = fltw_add_face(&body, "lit");
  lit.material = mat;
  lit.light_mode = FLTW_LIGHT_LIT_GOURAUD;
  fltw_face_color(&lit, 200, 200, 200);
  const double q[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int i = 0; i < 4; i++) {
    FLTW_Vertex &v = fltw_face_vertex(&lit, q[i][0], q[i][1], 0);
    // Corner 0 has neither, corner 1 a normal, corner 2 both and corner 3 only texture
    // coordinates, which gives opcodes 68, 69, 70 and 71 in turn.
    v.has_normal = i >= 1 && i <= 2;
    v.has_uv = i >= 2;
    v.uv[0] = float(q[i][0] / 2);
    v.uv[1] = float(q[i][1] / 2);
    v.color.kind = i == 0 ? FLTW_COLOR_PACKED : FLTW_COLOR_NONE;
  }
  FLTW_Face &textured = fltw_sample_square(&body, "tex", 0, 0, 1);
  textured.texture = tex;
  textured.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  for (FLTW_Vertex &v : textured.vertices) {
    v.has_uv = true;
    // Position can double as texture coordinate because this square spans 0 to 1 in x and y.
    v.uv[0] = float(v.pos[0]);
    v.uv[1] = float(v.pos[1]);
  }
  FLTW_Face &packed = fltw_sample_square(&body, "packed", 0, 0, 2);
  fltw_face_packed_color(&packed, 10, 20, 30);
  packed.transparency = 16384;
  FLTW_Face &decal = fltw_sample_square(&body, "base", 3, 0, 0);
  decal.subfaces.push_back(FLTW_Face{});
  decal.subfaces[0].name = "decal";
  // The decal copies the base's corners and then drops the last, leaving the triangle (3,0),
  // (4,0), (4,1) in the base's plane.
  for (const FLTW_Vertex &v : decal.vertices) decal.subfaces[0].vertices.push_back(v);
  decal.subfaces[0].vertices.resize(3);
  decal.subfaces[0].comment = "#shading=off";
  FLTW_Face &board = fltw_sample_square(&body, "board", 6, 0, 0);
  board.billboard = FLTW_BILLBOARD_AXIAL;

  FLTW_Node &near_lod = fltw_add_node(&root.children, FLTW_LOD, "near");
  // Shown from 0 to 100; the far level takes over at 100 and lasts to 500, so the two ranges meet
  // without a gap.
  near_lod.switch_in = 100;
  near_lod.switch_out = 0;
  near_lod.lod_center[0] = 1;
  near_lod.lod_center[1] = 2;
  near_lod.lod_center[2] = 3;
  fltw_sample_square(&fltw_add_node(&near_lod.children, FLTW_OBJECT, "hi"), "hi_f", 0, 0, 5);
  FLTW_Node &far_lod = fltw_add_node(&root.children, FLTW_LOD, "far");
  far_lod.switch_in = 500;
  far_lod.switch_out = 100;
  fltw_sample_square(&fltw_add_node(&far_lod.children, FLTW_OBJECT, "lo"), "lo_f", 0, 0, 5);

  FLTW_Node &sw = fltw_add_node(&root.children, FLTW_SWITCH, "sw");
  sw.switch_current = 1;
  // One word per mask is enough for three children: 0x1 shows child 0, 0x2 child 1, and 0x5
  // children 0 and 2.
  sw.masks = {0x1, 0x2, 0x5};
  for (int i = 0; i < 3; i++) {
    std::string name = "c";
    name += std::to_string(i);
    fltw_sample_square(&fltw_add_node(&sw.children, FLTW_OBJECT, name.c_str()), (name + "f").c_str(), i,
           4, 0);
  }

  FLTW_Node &dof = fltw_add_node(&root.children, FLTW_DOF, "turret");
  // With the defaults left in place the origin is (4,0,0), the x point (5,0,0) and the xy point
  // (4,1,0), so the local axes stay parallel to the parent's.
  dof.dof.origin[0] = 4;
  dof.dof.point_x[0] = 5;
  dof.dof.point_xy[0] = 4;
  dof.dof.point_xy[1] = 1;
  // Yaw runs from -90 to 90 and stands at 10; its increment stays 0.
  dof.dof.rotate[2][0] = -90;  // yaw
  dof.dof.rotate[2][1] = 90;
  dof.dof.rotate[2][2] = 10;
  dof.dof.limit_rotate[2] = true;
  dof.dof.translate[2][0] = 0;  // z
  dof.dof.translate[2][1] = 2;
  dof.dof.translate[2][2] = 1;
  dof.dof.translate[2][3] = 0.5;
  dof.dof.limit_translate[2] = true;
  // The current scale, element 2, keeps its default of 1, which lies inside 0.5 to 2.
  dof.dof.scale[0][0] = 0.5;  // x
  dof.dof.scale[0][1] = 2;
  dof.dof.scale[0][3] = 0.1;
  dof.dof.limit_scale[0] = true;
  fltw_sample_square(&fltw_add_node(&dof.children, FLTW_OBJECT, "gun"), "gun_f", 4, 0, 3);

  FLTW_Node &moved = fltw_add_node(&root.children, FLTW_GROUP, "moved");
  moved.has_matrix = true;
  // Element 12 begins the last row, so this moves the group 10 along x; element 13, used below, is
  // the y translation.
  moved.matrix[12] = 10;
  fltw_sample_square(&fltw_add_node(&moved.children, FLTW_OBJECT, "mv"), "mv_f", 0, 0, 0);

  FLTW_Node &rep = fltw_add_node(&root.children, FLTW_GROUP, "rep");
  rep.has_matrix = true;
  rep.matrix[13] = 3;
  rep.replicate = for_osg ? -1 : 1;
  fltw_sample_square(&fltw_add_node(&rep.children, FLTW_OBJECT, "rp"), "rp_f", 0, 10, 0);

  FLTW_Node &lights = fltw_add_node(&root.children, FLTW_LIGHT_POINT, "lights");
  lights.light.min_pixel = 2;
  for (int i = 0; i < 4; i++) {
    FLTW_Vertex v;
    v.pos[0] = i;
    // The highest face lies at z = 5, so points at 2 are within the faces' height and points at 8
    // are above it.
    v.pos[2] = for_osg ? 2 : 8;
    v.color.kind = FLTW_COLOR_INDEX;
    // Green takes 0, 60, 120 and 180 while red and blue stay 255, so the points add four palette
    // colours.
    v.color.rgb[1] = uint8_t(60 * i);
    lights.points.push_back(v);
  }

  FLTW_Node &anim = fltw_add_node(&root.children, FLTW_GROUP, "anim");
  anim.animation = 1;
  fltw_sample_square(&fltw_add_node(&anim.children, FLTW_OBJECT, "fr0"), "fr0_f", 0, -3, 0);
  fltw_sample_square(&fltw_add_node(&anim.children, FLTW_OBJECT, "fr1"), "fr1_f", 0, -3, 1);

  fltw_add_node(&root.children, FLTW_EXTERNAL_REF, "ref").file = "part.flt";
  return m;
}

// The model the reference names.
// The model the sample's external reference names ("part.flt").
FLTW_Model fltw_sample_part() {
  FLTW_Model m;
  m.name = "part";
  fltw_sample_square(&fltw_add_node(&m.nodes, FLTW_OBJECT, "part_obj"), "part_f", 0, 0, -4);
  return m;
}

// Each cell carries its own copy of its four corners. Position and colour depend only on the
// corner's grid place, so neighbours' copies give equal records and merge when gathered: 2 x 2
// cells have 16 corners but 9 vertex records.
FLTW_Model fltw_sample_grid(int cells) {
  FLTW_Model m;
  m.name = "grid";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "ground");
  // Reserving for every cell keeps the faces from being moved as the list grows.
  o.faces.reserve(size_t(cells) * size_t(cells));
  for (int j = 0; j < cells; j++)
    for (int i = 0; i < cells; i++) {
      FLTW_Face &f = fltw_add_face(&o, "cell");
      // Sixteen face colours in patches: the palette holds 1,024.
      fltw_face_color(&f, 40 + 50 * (i / 8 % 4), 120, 40 + 50 * (j / 8 % 4));
      f.light_mode = FLTW_LIGHT_LIT_GOURAUD;
      const int c[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      for (const auto &k : c) {
        // Heights step through 0 to 0.75: corner (1,0) gives 3 % 4 = 3, so 0.75, and corner (1,1)
        // gives 4 % 4 = 0. Cells sharing a corner compute the same height, so the surface has no
        // cracks.
        FLTW_Vertex &v = fltw_face_vertex(&f, k[0], k[1], 0.25 * ((k[0] * 3 + k[1]) % 4));
        v.has_normal = true;
        v.color.kind = FLTW_COLOR_PACKED;  // shaded from corner to corner
        // The cast wraps on larger grids: column 7 gives 259, stored as 3.
        v.color.rgb[0] = uint8_t(k[0] * 37);
        v.color.rgb[1] = uint8_t(k[1] * 53);
        v.color.rgb[2] = uint8_t((k[0] + k[1]) * 11);
      }
    }
  return m;
}
