// The OpenFlight opcode table: names, categories and the second numbers
// under which some records also stand.

#include <cstdio>

#include "flt_local.h"

namespace {

using FltOpcodeRow = MglOpcodeRow;

// Short names that keep each table row on one line.
constexpr int N = FLT_CAT_NORMAL, I = FLT_CAT_IGNORED, O = FLT_CAT_OBSOLETE,
              S = FLT_CAT_INSIGNIFICANT, U = FLT_CAT_UNKNOWN;

// A row holds the main opcode, the second opcode or -1, the category and the name. Rows may stand
// in any order, since lookups go through an index, but a number repeated within a column loses to
// its earlier row.
const FltOpcodeRow flt_opcodes[] = {
    {1, 617, N, "header"},
    {2, 644, N, "group"},
    {3, -1, N, "level_of_detail_old"},
    {4, 638, N, "object"},
    {5, 583, N, "polygon"},
    {6, -1, O, "vertex_with_id_old"},
    {7, -1, N, "vertex_absolute_old"},
    {8, -1, N, "vertex_shaded_old"},
    {9, -1, N, "vertex_normal_old"},
    {10, 609, N, "push_level"},
    {11, 526, N, "pop_level"},
    {12, -1, O, "translate_old"},
    {13, -1, O, "degree_of_freedom_old"},
    {14, 671, N, "degree_of_freedom"},
    {15, -1, U, nullptr},
    {16, -1, O, "local_instance_record_old"},
    {17, -1, O, "local_instance_bead_old"},
    {18, -1, U, nullptr},
    {19, 665, N, "push_subface"},
    {20, 541, N, "pop_subface"},
    {21, 21, I, "push_extension"},
    {22, 22, I, "pop_extension"},
    {23, -1, U, nullptr}, {24, -1, U, nullptr}, {25, -1, U, nullptr}, {26, -1, U, nullptr},
    {27, -1, U, nullptr}, {28, -1, U, nullptr}, {29, -1, U, nullptr}, {30, -1, U, nullptr},
    {31, 690, N, "comment"},
    {32, 574, N, "color_table"},
    {33, 556, N, "long_id"},
    {34, -1, U, nullptr}, {35, -1, U, nullptr}, {36, -1, U, nullptr}, {37, -1, U, nullptr},
    {38, -1, U, nullptr}, {39, -1, U, nullptr},
    {40, -1, N, "internal_xform_40_old"},
    {41, -1, N, "internal_xform_41_old"},
    {42, -1, N, "internal_xform_42_old"},
    {43, -1, N, "internal_xform_43_old"},
    {44, -1, N, "internal_xform_44_old"},
    {45, -1, N, "internal_xform_45_old"},
    {46, -1, N, "internal_xform_46_old"},
    {47, -1, N, "internal_xform_47_old"},
    {48, -1, N, "internal_xform_48_old"},
    {49, 525, N, "transformation_matrix"},
    {50, 683, N, "geometry_vector"},
    {51, -1, N, "geometry_bounding_box_old"},
    {52, -1, U, nullptr}, {53, -1, U, nullptr}, {54, -1, U, nullptr},
    {55, 596, S, "binary_separating_plane"},
    {56, -1, U, nullptr}, {57, -1, U, nullptr}, {58, -1, U, nullptr}, {59, -1, U, nullptr},
    {60, 631, N, "replicate"},
    {61, 579, N, "instance_ref"},
    {62, 611, N, "instance_def"},
    {63, 545, N, "external_ref"},
    {64, 691, N, "texture_pattern_file_ref"},
    {65, -1, I, "eyepoints_old"},
    {66, 613, N, "material_table_pre15"},
    {67, 516, N, "vtx_table"},
    {68, 597, N, "vtx_shd"},
    {69, 550, N, "vtx_shd_norm"},
    {70, 666, N, "vtx_shd_norm_txr"},
    {71, 643, N, "vtx_shd_txr"},
    {72, 548, N, "vtx_list"},
    {73, 522, N, "level_of_detail_dp"},
    {74, 558, I, "geometry_bounding_box"},
    {75, -1, U, nullptr},
    {76, -1, I, "internal_rot_about_edge"},
    {77, -1, I, "internal_scale"},
    {78, -1, I, "internal_translate"},
    {79, -1, I, "internal_scale_indep_xyz"},
    {80, -1, I, "internal_rot_about_point"},
    {81, -1, I, "internal_rotate_scale"},
    {82, -1, I, "internal_put_transform"},
    {83, -1, I, "eyepoints"},
    {84, -1, N, "mesh"},
    {85, -1, N, "local_vertex_pool"},
    {86, -1, N, "mesh_primitive"},
    {87, -1, I, "road_segment"},
    {88, -1, I, "road_zone"},
    {89, 504, N, "vtx_morphing_list"},
    {90, -1, I, "linkage"},
    {91, -1, I, "sound_bead"},
    {92, -1, I, "road_path_bead"},
    {93, -1, I, "sound_palette"},
    {94, -1, I, "general_matrix_transform"},
    {95, -1, I, "text_bead"},
    {96, 581, N, "switch_bead"},
    {97, -1, I, "line_style"},
    {98, -1, I, "clipping_quad"},
    {99, -1, U, nullptr},
    {100, 100, I, "extension"},
    {101, -1, I, "light_source_bead"},
    {102, -1, I, "light_source_palette"},
    {103, -1, I, "delaunay_header"},
    {104, -1, I, "delaunay_points"},
    {105, -1, I, "bounding_sphere"},
    {106, -1, I, "bounding_cylinder"},
    {107, -1, I, "reserved_107"},
    {108, -1, I, "bounding_volume_center"},
    {109, -1, I, "bounding_volume_orient"},
    {110, -1, I, "reserved_110"},
    {111, 111, N, "light_point"},
    {112, -1, I, "texture_mapping_palette"},
    {113, 113, N, "material_palette"},
    {114, -1, I, "color_name_palette"},
    {115, -1, I, "cat"},
    {116, -1, I, "cat_data"},
    {117, -1, I, "reserved_117"}, {118, -1, I, "reserved_118"}, {119, -1, I, "reserved_119"},
    {120, -1, I, "reserved_120"}, {121, -1, I, "reserved_121"},
    {122, 122, I, "push_attribute"},
    {123, 123, I, "pop_attribute"},
    {124, -1, I, "reserved_124"},
    {125, -1, I, "adaptive_attribute"},
    {126, -1, I, "curve"},
};

// Filled by the first flt_row call; a null rows pointer means it is not built yet.
MglOpcodeLookup flt_lookup;

// Tries the main numbers first, then the second ones. For 617 the main column ends at 126, and the
// second column, which starts at 21, gives slot 596 and so row 0, the header. Null means neither
// column has the number.
const FltOpcodeRow *flt_row(int opcode) {
  if (!flt_lookup.rows)
    mgl_opcode_build_lookup(flt_opcodes, int(sizeof flt_opcodes / sizeof flt_opcodes[0]),
                            &flt_lookup);
  const MglOpcodeLookup &l = flt_lookup;
  if (opcode >= l.low[0] && opcode <= l.high[0]) {
    int row = l.index[0][opcode - l.low[0]];
    if (row >= 0) return &l.rows[row];
  }
  // Zero is barred here whatever the column's range, as the builder skips it among the second
  // numbers.
  if (opcode > 0 && opcode >= l.low[1] && opcode <= l.high[1]) {
    int row = l.index[1][opcode - l.low[1]];
    if (row >= 0) return &l.rows[row];
  }
  return nullptr;
}

}  // namespace

// A number without a row comes back unchanged: 617 becomes 1, while 14 stays 14 and 700 stays 700.
int mgl_opcode_map(int opcode) {
  const FltOpcodeRow *r = flt_row(opcode);
  return r ? r->opcode : opcode;
}

// A number without a row gets the same answer as a row marked U, such as 23.
int mgl_opcode_inq_class(int opcode) {
  const FltOpcodeRow *r = flt_row(opcode);
  return r ? r->category : FLT_CAT_UNKNOWN;
}

const char *mgl_opcode_inq_name(int opcode) {
  const FltOpcodeRow *r = flt_row(opcode);
  if (r && r->name) return r->name;
  // One static buffer serves all unnamed opcodes, so the next such call overwrites the text and a
  // caller that keeps it must copy it. Opcode 23 gives "unknown_record_023".
  static char text[32];
  snprintf(text, sizeof text, "unknown_record_%3.3d", opcode);
  return text;
}

const char *mgl_opcode_category_word(int category) {
  // The position is the category's value, so this order has to follow the FLT_CAT_ constants.
  static const char *const words[] = {"unknown", "normal", "ignored", "obsolete",
                                      "ignored_and_insignificant"};
  return category >= 0 && category <= 4 ? words[category] : "uncategorized";
}

// out must be empty or hold an earlier lookup, because its indexes are freed before new ones are
// made. The rows are kept by pointer, so the table must outlive the lookup. Returns the number of
// duplicate entries dropped.
int mgl_opcode_build_lookup(const MglOpcodeRow *rows, int count, MglOpcodeLookup *out) {
  mgl_opcode_free_lookup(out);
  out->rows = rows;
  int redundant = 0;
  for (int column = 0; column < 2; column++) {
    int low = 0, high = -1;
    bool any = false;
    for (int i = 0; i < count; i++) {
      int v = column == 0 ? rows[i].opcode : rows[i].second;
      // A 0 is a real number in the first column but means none in the second. The filling loop
      // below repeats this test and must match it, or v - low could fall outside the array.
      if (v < 0 || (column == 1 && v == 0)) continue;
      if (!any || v < low) low = v;
      if (!any || v > high) high = v;
      any = true;
    }
    // Main opcodes 1 to 126 thus get 127 slots, with slot 0 left at -1. The second column keeps
    // its low of 21 and gets 691 - 21 + 1 = 671 slots.
    if (low >= 1 && low <= 9) low = 0;
    int span = any ? high - low + 1 : 0;
    out->low[column] = low;
    // An empty column becomes low 0 and high -1, a range that holds no opcode, so flt_row passes
    // over it.
    out->high[column] = any ? high : -1;
    out->index[column] = static_cast<int *>(R_malloc(sizeof(int) * size_t(span > 0 ? span : 1)));
    for (int k = 0; k < span; k++) out->index[column][k] = -1;
    for (int i = 0; i < count; i++) {
      int v = column == 0 ? rows[i].opcode : rows[i].second;
      if (v < 0 || (column == 1 && v == 0)) continue;
      int &slot = out->index[column][v - low];
      if (slot >= 0) {
        mgl_error(column == 0 ? "mgl: mg opcode table opcode %d has redundant entries: %d and %d\n"
                              : "mgl: gg opcode table opcode %d has redundant entries: %d and %d\n",
                  v, slot, i);
        redundant++;
        continue;  // the first row is kept
      }
      slot = i;
    }
  }
  return redundant;
}

// The rows are not freed, as the lookup does not own them. Clearing the struct drops the freed
// pointers, and a null rows makes flt_row build again.
void mgl_opcode_free_lookup(MglOpcodeLookup *l) {
  if (!l) return;
  R_free(l->index[0]);
  R_free(l->index[1]);
  *l = MglOpcodeLookup{};
}
