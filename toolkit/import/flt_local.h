// Internals of the OpenFlight loader: the record reader, the opcode table,
// the directive state and the one process-wide loader state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flt_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

// ---------------------------------------------------------------------------
// Opcodes the loader handles
// ---------------------------------------------------------------------------

enum {
  FLT_OP_HEADER = 1,
  FLT_OP_GROUP = 2,
  FLT_OP_LOD_OLD = 3,
  FLT_OP_OBJECT = 4,
  FLT_OP_POLYGON = 5,
  FLT_OP_VERTEX_OLD_FIRST = 7,
  FLT_OP_VERTEX_OLD_LAST = 9,
  FLT_OP_PUSH = 10,
  FLT_OP_POP = 11,
  FLT_OP_DOF = 14,
  FLT_OP_PUSH_SUBFACE = 19,
  FLT_OP_POP_SUBFACE = 20,
  FLT_OP_PUSH_EXTENSION = 21,
  FLT_OP_POP_EXTENSION = 22,
  FLT_OP_COMMENT = 31,
  FLT_OP_COLOR_PALETTE = 32,
  FLT_OP_LONG_ID = 33,
  FLT_OP_MATRIX = 49,
  FLT_OP_VECTOR = 50,
  FLT_OP_BBOX_OLD = 51,
  FLT_OP_REPLICATE = 60,
  FLT_OP_INSTANCE_REF = 61,
  FLT_OP_INSTANCE_DEF = 62,
  FLT_OP_EXTERNAL_REF = 63,
  FLT_OP_TEXTURE_PALETTE = 64,
  FLT_OP_MATERIAL_OLD = 66,
  FLT_OP_VERTEX_PALETTE = 67,
  FLT_OP_VERTEX_C = 68,
  FLT_OP_VERTEX_CN = 69,
  FLT_OP_VERTEX_CNT = 70,
  FLT_OP_VERTEX_CT = 71,
  FLT_OP_VERTEX_LIST = 72,
  FLT_OP_LOD = 73,
  FLT_OP_MESH = 84,
  FLT_OP_LOCAL_VERTEX_POOL = 85,
  FLT_OP_MESH_PRIMITIVE = 86,
  FLT_OP_MORPH_LIST = 89,
  FLT_OP_SWITCH = 96,
  FLT_OP_EXTENSION = 100,
  FLT_OP_LIGHT_POINT = 111,
  FLT_OP_MATERIAL_PALETTE = 113,
  FLT_OP_PUSH_ATTRIBUTE = 122,
  FLT_OP_POP_ATTRIBUTE = 123,
};

enum { FLT_CAT_UNKNOWN = 0, FLT_CAT_NORMAL = 1, FLT_CAT_IGNORED = 2, FLT_CAT_OBSOLETE = 3,
       FLT_CAT_INSIGNIFICANT = 4 };

// A row of the opcode table: the opcode, a second number under which the
// same record may stand (-1 none), its category and name (null: unknown).
struct MglOpcodeRow {
  int opcode;
  int second;
  int category;
  const char *name;
};
// Lookup arrays over a table, one per column, each indexed directly from
// its lowest to its highest value (a lowest value from 1 to 9 taken as 0).
struct MglOpcodeLookup {
  const MglOpcodeRow *rows;
  int low[2], high[2];
  int *index[2];
};
// Builds the arrays; a value that stands in two rows of one column is
// reported and its first row kept. Returns the count of such values.
int mgl_opcode_build_lookup(const MglOpcodeRow *rows, int count, MglOpcodeLookup *out);
void mgl_opcode_free_lookup(MglOpcodeLookup *lookup);

int mgl_opcode_map(int opcode);
int mgl_opcode_inq_class(int opcode);
// The row's name, else "unknown_record_%3.3d" (in a buffer of the caller's
// that lives as long as the next call).
const char *mgl_opcode_inq_name(int opcode);
const char *mgl_opcode_category_word(int category);

// ---------------------------------------------------------------------------
// Record reader: the whole file in memory, records addressed by offset,
// fields read one by one in the file's byte order and checked against the
// record's length (a field beyond it reads as zero).
// ---------------------------------------------------------------------------

// The largest model file the loader reads.
constexpr long FLT_FILE_MAX = 256L * 1024 * 1024;

// The swap cursor: carries the check of a record's layout over reads that
// cut the record into pieces.
struct FLT_SwapCursor {
  int passed;          // bytes of the current record passed
  int entry;           // layout entry in use (-1: at a record start)
  int repeat;          // repetitions of that entry left
  int look_swapped;    // bytes at the front of the look-ahead already seen
  int row;             // the record's layout row
  uint16_t opcode;
  uint16_t length;
  int reported;        // messages given for this record (bit 0 control, bit 1 not implemented)
  int field_left;      // bytes of a field the last piece cut
};

// Blocks holding the records read so far (they stay until the file closes,
// so a record read once may be held while the next ones are read).
struct FLT_RecordBlock;

struct FLT_File {
  char *path;
  uint8_t *data;
  size_t size;
  size_t pos;
  int record;     // records read so far
  int kind;       // 1 plain, 2 with a 0xFFFF prefix, 3 scrambled
  int swap;       // 1 big-endian file (the usual), 0 little-endian
  int bswap;      // byte-swap mode: 0 none, 1 swap, 2 test (the layouts walked only)
  int skip_depth; // open skipped regions (extensions, attributes)
  uint8_t look[8];
  int look_pos, look_fill;
  FLT_SwapCursor cursor;
  long logical;   // bytes read, plus the look-ahead read position, less its fill
  long total;     // bytes read from the file
  FLT_RecordBlock *blocks;
};

// A record in the file: its opcode, its length and its bytes.
struct FLT_Rec {
  int op;
  int length;
  const uint8_t *bytes;
  int swap;
};

FLT_File *mgl_file_open(const char *path);
void mgl_file_close(FLT_File *file);
// Reads the whole file and checks the first record and the byte order;
// returns the file kind, or -1.
int mgl_file_open_check(FLT_File *file);
// Classifies the next record into the loader's current opcode, skipping
// the records the loader ignores; 0 at the end of the file or on an error.
int mgl_get_rec_op(FLT_File *file);

// The stream: bytes through the look-ahead (read_field also checks them
// against the record layouts when the byte-swap mode is not 0), straight
// from the file (a short read padded with zeros), pushed back in front of
// the look-ahead, or put there and filled up to a wanted size. Counts, 0
// at the end of the file, -1 on an error.
int mgl_file_read_field(FLT_File *file, void *buffer, int length);
int mgl_file_read_raw(FLT_File *file, void *buffer, int length, int *swapped);
int mgl_file_read_direct(FLT_File *file, void *buffer, int length);
int mgl_file_unread(FLT_File *file, const void *bytes, int length);
int mgl_file_min_look(FLT_File *file, const void *bytes, int length, int wanted);
// Reads and drops length bytes in pieces of at most 512; the count, -1.
int mgl_file_skip(FLT_File *file, int length);
// One whole record into buffer (size bytes), its opcode already read when
// opcode is not 0: a longer record is cut to the buffer with a message and
// the rest skipped; the buffer beyond it zero-filled. The count stored, or
// -1.
int mgl_file_read_record(FLT_File *file, void *buffer, int size, int opcode);

// Record layouts for the byte-order check: BEGIN (129, opcode), SIZE (130,
// bytes or -1), fields (code < 128: low four bits the width, 0x10 not
// implemented; value the repeat, -1 to the end), END (131); 132 flags the
// opcode given, 133 does nothing.
struct FLT_LayoutEntry {
  int32_t code;
  int32_t value;
};
enum { FLT_LAYOUT_BEGIN = 129, FLT_LAYOUT_SIZE = 130, FLT_LAYOUT_END = 131,
       FLT_LAYOUT_FLAG = 132, FLT_LAYOUT_NOP = 133 };
// Builds the lookup from opcode to layout (once, on the first file check);
// -1 when the table is inconsistent (reported).
int mgl_file_init_rtab();
// The same check over any table, for a caller's own.
int mgl_file_init_rtab_from(const FLT_LayoutEntry *table, int count);
// Walks the layout over one piece of a record (converting the fields in
// mode 1); reader may be null ("(external_call)", record -1). Returns 0,
// -1 on an error.
int mgl_file_bs_data(FLT_File *file, FLT_SwapCursor *cursor, int flags, uint8_t *data, int length,
                     int look);
// Runs on every read in mode 1 or 2: the piece's record starts, lengths
// and fields; -1 when the file ends inside a record's opcode or length.
int mgl_file_bs_stream(FLT_File *file, uint8_t *data, int length, int swapped);

// Reads the record that stands next (through mgl_file_read_record); -1
// when it is cut or its length is invalid.
int mgl_file_next_record(FLT_File *file, FLT_Rec *rec);
// The same into a buffer of the record's fixed size (0: its own length): a
// longer record is cut with the "exceeds expected" message and the rest
// skipped; rec->length is what was stored, the bytes beyond it read as 0.
int mgl_file_next_record_max(FLT_File *file, FLT_Rec *rec, int size);
// Reads and drops a record the loader ignores, of its fixed size.
int mgl_read_ignored(FLT_File *file, int size);
// Skips the record that stands next.
int mgl_skip_record(FLT_File *file);
// Skips a push ... pop subtree that stands next.
int mgl_discard_inferiors(FLT_File *file);

uint8_t flt_u8(const FLT_Rec *r, int off);
int16_t flt_i16(const FLT_Rec *r, int off);
uint16_t flt_u16(const FLT_Rec *r, int off);
int32_t flt_i32(const FLT_Rec *r, int off);
uint32_t flt_u32(const FLT_Rec *r, int off);
float flt_f32(const FLT_Rec *r, int off);
double flt_f64(const FLT_Rec *r, int off);
// A text field of at most n bytes into out (size n + 1), NUL ended.
void flt_text(const FLT_Rec *r, int off, int n, char *out);

// ---------------------------------------------------------------------------
// Directive language
// ---------------------------------------------------------------------------

constexpr int MGL_LINK_CODES = 64;

enum {
  MGL_WORD_NOT_SET = 0,
  MGL_WORD_UNSPECIFIED = 1,
  MGL_WORD_OFF = 2,
  MGL_WORD_ON = 3,
  MGL_WORD_THIS_ONLY = 4,
};

enum {
  MGL_CODE_ALPHA = 1,
  MGL_CODE_ALPHA_METHOD = 2,
  MGL_CODE_ALPHA_THRESHOLD = 3,
  MGL_CODE_ARTICULATE = 4,
  MGL_CODE_COMPOSITION = 6,
  MGL_CODE_CULLING = 7,
  MGL_CODE_GEOMETRY = 8,
  MGL_CODE_GRAPHICS = 10,
  MGL_CODE_HLHSR = 11,
  MGL_CODE_IGNORE = 12,
  MGL_CODE_IGNORE_COLOR = 13,
  MGL_CODE_IGNORE_TEXTURE = 14,
  MGL_CODE_LIGHTING = 15,
  MGL_CODE_LINEWIDTH = 16,
  MGL_CODE_MTL_RETAIN = 17,
  MGL_CODE_ORIGIN_OFFSET = 18,
  MGL_CODE_OUTLINE = 19,
  MGL_CODE_RETAIN_COMMENTS = 20,
  MGL_CODE_SHADING = 21,
  MGL_CODE_SHININESS = 22,
  MGL_CODE_SMOOTH_LINE = 23,
  MGL_CODE_SMOOTH_POINT = 24,
  MGL_CODE_SMOOTH_POLYGON = 25,
  MGL_CODE_STRUCTURE = 26,
  MGL_CODE_STRUCTURE_DEPTH = 27,
  MGL_CODE_TEMPLATE = 28,
  MGL_CODE_TEXT = 29,
  MGL_CODE_TEXTURE = 30,
  MGL_CODE_TMESH = 31,
  MGL_CODE_USER_PROC = 32,
  MGL_CODE_R3D_BLEND = 34,
  MGL_CODE_R3D_LINE_SIDES = 37,
  MGL_CODE_R3D_LINE_WIDTH = 38,
  MGL_CODE_R3D_LOD = 39,
  MGL_CODE_R3D_LOD_INDEX = 40,
  MGL_CODE_R3D_NP_SCALE = 42,
  MGL_CODE_LTS_ENABLE = 48,
  MGL_CODE_LTS_GROUP_STATE = 49,
  MGL_CODE_LTS_GROUP_ANIM_STATE = 50,
  MGL_CODE_LTS_GROUP_NAME = 51,
  MGL_CODE_LTS_NAME = 52,
  MGL_CODE_LTS_STATE = 53,
  MGL_CODE_LTS_PULSES = 54,
  MGL_CODE_LTS_PHASE_SHIFT = 55,
  MGL_CODE_LTS_AZIM_SECTORS = 56,
  MGL_CODE_LTS_ELEV_SECTORS = 57,
  MGL_CODE_LTS_SIZE = 58,
  MGL_CODE_LTS_SIZE_PIXEL_MIN = 59,
  MGL_CODE_LTS_SIZE_PIXEL_MAX = 60,
  MGL_CODE_LTS_DIST = 61,
  MGL_CODE_LTS_FOG_BURN_THRU = 62,
  MGL_CODE_LTS_FALLOFF_ANGLE = 63,
};

struct MglArticulation {
  float position[3];
  float axis[3][3];
  float pos_min[3], pos_max[3], pos_init[3], pos_inc[3];
  float rot_min[3], rot_max[3], rot_init[3], rot_inc[3];
  float scale_min[3], scale_max[3], scale_init[3], scale_inc[3];
  uint32_t limits;
  int order[2];
  int axes_given;
};

struct MglTemplate {
  int mode;  // 0 off, 1 axis, 2 point
  float axis[3];
  float position[3];
  int type_given, axis_given, position_given;
};

// One parsed directive.
struct MglLinkItem {
  int code;
  int this_word, children_word;
  float number, number2;
  int ivalue;
  int pulse_rgba;
  char *string;
  MglArticulation artic;
  MglTemplate tmpl;
  float *pulses;  // count x {r, g, b, a, duration}
  int pulse_count;
};

// Directive state of one record.
struct MglLinkState {
  uint8_t this_word[MGL_LINK_CODES];
  uint8_t children_word[MGL_LINK_CODES];
  uint8_t depth[MGL_LINK_CODES];
  uint8_t lock[MGL_LINK_CODES];
  uint8_t own[MGL_LINK_CODES];  // set by the record's own directives
  float transform[16];
  int transform_present;
  float alpha;
  int alpha_method;
  float alpha_threshold;
  MglArticulation artic;
  char *composition;
  char *geometry;
  float line_width;
  char *mtl_retain;
  int mtl_retain_optimize;
  int aa_vector_mode;
  float shininess;
  int structure_depth;
  MglTemplate tmpl;
  char *text;
  int text_length;
  char *user_proc;
  int line_sides;
  float r3d_line_width;
  int r3d_lod, r3d_lod_index;
  float np_scale;
  char *lts_group_name, *lts_name;
  int pulse_rgba;
  int pulse_count;
  float *pulses;
  float phase_shift;
  float azim[2], elev[2];
  float lts_size, pix_min, pix_max, lts_dist, fog_burn, falloff;
  uint32_t flags;
  int state_depth;
};

int mgl_link_text(const char *text, int trace, const MglLinkState *parent, MglLinkState *state);
int mgl_link(const char *directive, MglLinkItem *item, const MglLinkState *parent,
             MglLinkState *state);
void mgl_link_state(MglLinkState *state, int depth);
// Frees the strings and pulses a state owns and clears it.
void mgl_link_state_free(MglLinkState *state);
void mgl_link_record(MglLinkState *out, const MglLinkState *own, const MglLinkState *parent);
void mgl_link_apply(const MglLinkState *from, MglLinkState *to);
// Stores an item into a state (the record sets the code itself).
void mgl_link_store(const MglLinkItem *item, MglLinkState *state);
void mgl_link_item_free(MglLinkItem *item);
// The root state of an import from the request's options.
void mgl_link_from_request(const RX_ImportRequest *request, MglLinkState *state);
// The effective on/off of a code: 1 on, 0 off, dflt when unset.
int mgl_link_on(const MglLinkState *state, int code, int dflt);

// ---------------------------------------------------------------------------
// Colours, materials, textures
// ---------------------------------------------------------------------------

struct MglColor {
  MglColor *next;
  float rgba[4];
  float ambient[4], diffuse[4], specular[4], emission[4];
  float shininess;
  int material;  // -1 none
  int index;     // the colour index it was made from (-2: a packed colour, -1: none)
  uint32_t flags;  // 1 lit, 2 opaque
  RX_Mtl *mtl;     // the toolkit material made for it (mtl_retain)
};

struct MglMaterial {
  int used;
  float ambient[3], diffuse[3], specular[3], emission[3];
  float shininess, alpha;
};

struct MglTexture {
  int index;
  RX_Txr *txr;
};

// ---------------------------------------------------------------------------
// Loader state
// ---------------------------------------------------------------------------

constexpr int MGL_PATH_SIZE = 1024;
// Record lists nest at most this deep (push within push).
constexpr int MGL_NESTING_MAX = 256;
// Surfaces one import's geometry directives may name.
constexpr int MGL_NAMED_SURFACES_MAX = 16;
constexpr int MGL_COLOR_PALETTE_SIZE = 4232;
// The fixed sizes the loader reads of its records: a longer record is cut
// to them with a message.
constexpr int MGL_HEADER_SIZE = 320;
constexpr int MGL_MATERIAL_SIZE = 84;
constexpr int MGL_MATERIAL_OLD_SIZE = 11780;
constexpr int MGL_VERTEX_RECORD_MAX = 64;
constexpr int MGL_SUBFACE_MARK_SIZE = 4;  // push and pop subface
constexpr int MGL_VECTOR_SIZE = 16;
constexpr int MGL_REPLICATE_SIZE = 8;
constexpr int MGL_GROUP_SIZE = 80;
constexpr int MGL_LOD_OLD_SIZE = 96;
constexpr int MGL_OBJECT_SIZE = 88;
constexpr int MGL_LOD_SIZE = 72;
constexpr int MGL_DOF_SIZE = 384;
constexpr int MGL_BBOX_OLD_SIZE = 28;

struct MglSettings {
  int disable_dof, poly_light_mode, subfaces_stencil, dir_nl_break, lod_0_only;
  int subfaces_special;
  float subfaces_raise;
  int no_templates;
  float template_lod;
  int extref_force_direct, extref_force_object, extref_ignore_previous, extref_suppress_calls;
};

struct MglInstanceDef {
  int number;
  RX_OBD *definition;
};

struct MglState {
  int op;
  FLT_File *file;
  int revision;
  float unit_scale;
  int header_read;
  int have_colors;
  uint8_t color_palette[MGL_COLOR_PALETTE_SIZE];
  int color_palette_length;
  MglMaterial *materials;
  int material_count;
  MglTexture *textures;
  int texture_count;
  // The vertex pool: the vertex palette as it stands in the file, its
  // header (opcode, length, total length) then each vertex record at the
  // offset the vertex lists give.
  uint8_t *pool;
  size_t pool_size;   // bytes stored
  size_t pool_room;   // bytes allocated
  int pool_swap;      // the file's byte order
  int pool_grew;      // the pool was expanded beyond its stated length
  int pool_valid;
  int color_swap;
  MglColor *colors;  // entries of this import
  int material_names;  // materials named "<model>/<n>" so far
  // Colour entries: the transparency in force for the next entry (its
  // alpha is multiplied by 1 - transparency; 0 none), and whether a lit
  // entry gets a named toolkit material.
  float transparency;
  int retain;
  // The number from 1 of the vertex being read into a polygon (messages).
  int vertex_number;
  // What mgl_set_color last made current, so that only changes are set;
  // anything else that sets colour, lighting or materials clears it.
  struct {
    int valid;
    MglColor *entry;
    int forced;
    int lighting;
    int color_material;
    float color[4];
    RX_Mtl *mtl;
    int mtl_known;  // mtl is what was bound last
    int materials_valid;
    float ambient[4], diffuse[4], specular[4], emission[4], shininess;
  } color_cache;
  char model_name[RX_NAME_SIZE];
  char model_dir[MGL_PATH_SIZE];
  int opt_lighting, opt_texture, opt_smooth, opt_multisample, opt_detail;
  MglSettings set;
  int drop_empty;
  float place[16];
  int place_on;
  float world[16];  // file units to the import's top definition
  float defaults_f;
  int defaults_a, defaults_b;
  TAM *tam;
  RX_Geo *surface;
  RX_Geo *named_surfaces[16];  // surfaces geometry directives name
  int named_surface_count;
  MGL_GEC *gec;
  // Outlines of the faces of subtrees with an outline directive: loops of
  // placed corners, drawn in a definition of their own after the subtree.
  float *outline_xyz;
  int *outline_loops;  // corners per loop
  RX_OBD **outline_loop_defs;  // the definition each loop's face is drawn in
  int outline_corners, outline_loop_count, outline_corner_cap, outline_loop_cap;
  int outline_counter;
  RX_ImportRequest *request;
  RX_OBD *top;
  char name_path[MGL_PATH_SIZE];
  int depth;
  int list_depth;  // nested record lists being read
  int child_defs;  // the list read now is a switch's or an animation's
  int unlit;
  int far_lod;
  int geometry_open;  // polygons written into the open definition
  MglInstanceDef *instances;
  int instance_count;
  int ext_depth;
  MglLinkState *link;  // the directive state the next records inherit
  int object_counter;  // survives the clear of every import
  int anim_counter, artic_counter, template_counter, xform_counter, replic_counter;
  int dofframe_counter;
};

extern MglState mgl;

// Set by the reference reader for the import it starts: read the file
// straight into the open definition, placed so.
struct MglDirect {
  int on;
  float place[16];
  int place_on;
};
extern MglDirect mgl_direct;

// Messages: information, warning, error through the toolkit's printer.
void mgl_info(const char *format, ...) __attribute__((format(printf, 1, 2)));
void mgl_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
void mgl_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Floating-point classes of a file's values: NaN with the quiet bit set
// or clear, infinities, denormals, zeros and normals by sign.
enum {
  MGL_FP_QNAN = 0,
  MGL_FP_SNAN = 1,
  MGL_FP_NEG_INF = 2,
  MGL_FP_POS_INF = 3,
  MGL_FP_NEG_DENORM = 4,
  MGL_FP_POS_DENORM = 5,
  MGL_FP_NEG_ZERO = 6,
  MGL_FP_POS_ZERO = 7,
  MGL_FP_NEG_NORM = 8,
  MGL_FP_POS_NORM = 9,
};
int mgl_fp_class_d(double value);
int mgl_fp_class_f(float value);
// The checks on them: -1 for a NaN, -2 for an infinity, else 0.
int mgl_fp_check_d(double value);
int mgl_fp_check_f(float value);

// Palettes and vertices.
int mgl_read_header(const FLT_Rec *rec);
float mgl_unit_factor(int units, int feet);
int mgl_read_color_palette(const FLT_Rec *rec);
void mgl_default_color_table();
// Colour of an index: -1 gives white.
void mgl_color_of_index(int index, float *rgba);
int mgl_read_texture_palette(const FLT_Rec *rec);
int mgl_read_material_palette(const FLT_Rec *rec);
int mgl_read_material_old(const FLT_Rec *rec);
int mgl_read_vertex_pool(FLT_File *file);
RX_Txr *mgl_texture_of(int index);
// Reads an .attr texture attribute file next to a texture and applies it.
int mgl_texture_attributes(RX_Txr *txr, const char *path);
void mgl_free_palettes();

// One vertex of a polygon.
struct MglVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  // The colour: rgba as shown (a packed colour opaque, as light points
  // show it), and what its colour entry is made from: the colour index,
  // or -2 with the packed word (alpha in its top byte).
  float rgba[4];
  int color_index;
  uint32_t color_packed;
  int has_normal, has_uv, has_color;
};

// Decodes a vertex record (68-71, 7-9) into v; -1 for another opcode.
int mgl_vertex_decode(const FLT_Rec *rec, MglVertex *v);
// The pool grows by this much whenever a record does not fit.
constexpr size_t MGL_POOL_STEP = 1024;
// Pool record at an offset (at most its first 64 bytes); -1 when the
// offset does not address one.
int mgl_pool_record(uint32_t offset, FLT_Rec *rec);

// Update callback of an animated group's definition: shows one child at a
// time, stepping with the toolkit's frame number.
int mgl_anim_sequence_callback(RX_OBI *obi, void *data);

// The alpha test and blending a state's alpha method asks for, set in the
// open list around a subtree; begin returns what end undoes.
int mgl_alpha_begin(const MglLinkState *s);
void mgl_alpha_end(int mode);

// Light strings (LTS) in light groups (LTG): a group is drawn by the draw
// callback of its definition (user data: an MglLtgRef).
struct MGL_LTS {
  uint32_t tag, id;
  char name[64];
  int state;
  int count, capacity;
  float *points;  // xyz in the group's frame
  float *colors;  // rgba
  float dist;     // visibility distance, 0 unlimited
  float azim[2], elev[2];  // sectors in degrees, {0, 0} all round
  float size;              // actual size, 0: drawn at the minimum
  float pix_min, pix_max;
  float fog_burn;  // 0 fogged as drawn, 1 through any fog; between, the fog thins
  float falloff;   // degrees inside a lobe's edge over which a light fades out
  float phase;
  int pulse_rgba, pulse_count;
  float *pulses;  // count x {r, g, b, a, duration}
  // Directional lights shine along their vertex normals (both ways when
  // bidirectional) within lobes of these widths, in degrees.
  int directionality;  // 0 omni, 1 unidirectional, 2 bidirectional
  float lobe_h, lobe_v;
  float *normals;  // xyz per point (directional strings)
  MGL_LTS *next;
};

struct MGL_LTG {
  uint32_t tag, id;
  char name[64];
  int state;
  int anim_state;      // 0: pulses hold still (the lights keep their own colour)
  RX_OBD *definition;  // the group's definition, with its id
  uint32_t definition_id;
  MGL_LTS *first;
  MGL_LTG *next;
};

// What a light group's definition and instances hold as user data.
struct MglLtgRef {
  MGL_LTG *group;
  uint32_t id;
};

MGL_LTG *mgl_ltg_create(const char *name);
// The group of that name made last.
MGL_LTG *mgl_ltg_find(const char *name);
MGL_LTS *mgl_lts_add(MGL_LTG *group, const char *name);
// normal: the light's direction (null: none, the light is seen all round).
void mgl_lts_add_point(MGL_LTS *string, const float *xyz, const float *rgba, const float *normal);
int mgl_ltg_draw(RX_OBI *obi, void *data);
// Frees every group and string (toolkit shutdown).
void mgl_ltg_free_all();

// Keeps a face's corners (placed) for its subtree's outline.
void mgl_outline_add(const float *xyz, int count);
// Draws the loops kept since mark (a loop count) into an outline
// definition under the open one, and forgets them.
void mgl_outline_flush(int mark);
// Gives a closed template definition its level of detail by the template
// level-of-detail setting (none when it is 0).
void mgl_template_lod(RX_OBD *t);
// Outlines the loops of faces drawn in the definition about to close.
void mgl_outline_flush_def(RX_OBD *d);
// Frees the outline buffers (end of an import).
void mgl_outline_free();

// Colour entries of an import. The colour of a palette index, or with
// index -2 of the packed word (red the lowest byte, then green, blue,
// alpha); its alpha times the material's (index into the material table,
// -1 none) and 1 - the transparency in force. Returns the first entry
// with the same index, colour, lit flag and material, else a new one at the
// tail; a lit entry while retaining gets a toolkit material
// "<model>/<n>", n counting the materials so named in this import from 0.
MglColor *mgl_pack_color(int index, uint32_t packed, int lit, int material);
// Makes an entry the mesh builder's current colour: unlit entries (or any
// with force) as a plain colour with lighting off, lit ones through their
// material. A colour not opaque marks the open definition transparent.
// -1 for no entry.
int mgl_set_color(MglColor *entry, int force);
// Forgets what mgl_set_color made current (the next call sets it all).
void mgl_color_cache_reset();
// The same, for an entry made from a colour palette index.
int mgl_set_color_index(MglColor *entry, int force);

// Processors.
int mgl_glo_list_process();
int mgl_group_process();
int mgl_poly_process();
// A mesh (84) with its local vertex pool (85) and primitives (86).
int mgl_mesh_process();
int mgl_poly_begin();
int mgl_poly_end();
int mgl_xref_process();
// Forgets the files external references read (at the end of a top-level
// import).
void mgl_xref_forget();
int mgl_lpt_process();
// Degree-of-freedom record to directive text (heap; the caller frees it).
char *mgl_dof_text(const FLT_Rec *rec);
// Comments that follow: their text appended to *text (heap).
int mgl_read_comments(char **text);

// Matrices: file to toolkit axes, and products.
void mgl_mat_from_file(const float *file_matrix, float *out);
void mgl_mat_mult(const float *a, const float *b, float *out);  // out = a b
void mgl_point_to_toolkit(double x, double y, double z, float *out);

MglLinkState &mgl_root_state();
// Emits what the mesh builder holds into the open definition.
void mgl_poly_flush();
void mgl_poly_free_colors();
// Opens and closes definitions with the polygons of the one open flushed
// first, so that each definition's list gets its own geometry.
RX_OBD *mgl_def_open(const char *name);
void mgl_def_close(RX_OBD *definition);
// Runs a comment's directives for a record into own (reset first).
void mgl_record_directives(const char *text, MglLinkState *own);
