// Trails: a ribbon left behind a moving instance. The toolkit samples the
// followed instance's position into a ring of points every frame, ages
// them, merges nearly collinear samples, computes the side edges of every
// segment and keeps per-channel copies of the points scaled for the
// viewer's distance; the trail instance's draw callback draws the ribbon.
//
// Status convention: 0 success, -1 bad handle or refused argument.
#pragma once

#include <cstdint>

#include "rx_db_public.h"

struct RX_TrlPoint {
  float pos[3];
  float base[3];
  float dir[3];  // pos - base
  float rot[3];  // the followed instance's rotation when sampled
  float side[3];
  float angle;
  float length;  // of the segment ending here
  float age;
  float tex;  // edge mode 3: the running texture coordinate at this point
};

struct RX_TrlSide {
  float offset[3];
  float corners[12];  // start - offset, start + offset, end + offset, end - offset
};

struct RX_TrlView {
  void *channel;
  float factor;
  float *pos;      // 3 floats a ring slot
  float *corners;  // 12 floats a ring slot
  RX_TrlView *next;
};

struct RX_Trl {
  uint32_t tag, id;  // TRL
  RX_OBI *instance;
  RX_Trl *next, *prev;  // the active list
  int32_t active;
  RX_OBI *followed;
  uint32_t followed_id;
  int32_t use_offset;
  float offset[3];
  RX_OBI *eye;
  uint32_t eye_id;
  float followed_matrix[16], parent_matrix[16];
  int32_t merge_on;
  float merge_tolerance;
  int32_t edge_mode;  // 2 vector product with the up vector, 3 rolling angle
  float width;
  float angle;
  float up[3];  // the sides of edge mode 2: up x segment; (cos angle, sin angle, 0) once set
  int32_t capacity, ring_size;
  int32_t used, write_index, oldest_index;
  RX_TrlPoint *points;
  RX_TrlSide *sides;
  RX_TrlView *views;
  int32_t view_mode;  // 0 raw, 1 through the trail matrices, 2 scaled by distance
  int32_t force_view;
  float angle_rate, length_divisor, tex_coord;
};

// A trail instance keeping at most capacity points (2..4096), edge mode 2,
// width 1, not attached. Its draw callback draws the ribbon.
int RXU_trl_create(int capacity, RX_OBI **out);
int RXU_trl_free(RX_OBI *trail);
int RXU_trl_inq_record(RX_OBI *trail, RX_Trl **out);
int RXU_trl_set_width(RX_OBI *trail, float width);
int RXU_trl_set_edge_mode(RX_OBI *trail, int mode);
int RXU_trl_set_merge(RX_OBI *trail, int on, float tolerance);
int RXU_trl_set_offset(RX_OBI *trail, int on, float x, float y, float z);
int RXU_trl_set_eye(RX_OBI *trail, RX_OBI *eye);
int RXU_trl_set_view_mode(RX_OBI *trail, int mode);
int RXU_trl_set_angle_rate(RX_OBI *trail, float rate, float length_divisor);
// A per-channel view of the trail. The draw uses the view of the channel
// the draw pass is drawing, made on the trail's first draw there; outside
// a pass, the view of the channel named by RXU_trl_set_draw_channel, else
// the first view, else the raw points.
int RXU_trl_add_view(RX_OBI *trail, void *channel);
int RXU_trl_set_draw_channel(void *channel);
// The points from the oldest to the newest (at most max of them, 3 floats
// each) and their number.
int RXU_trl_inq_points(RX_OBI *trail, int max, float *xyz, int *count);
// The switch of the per-frame pass (on at start).
int RXI_trl_set_state(int on);

int trl_attach(RX_OBI *trail, RX_OBI *followed);
int trl_update(RX_OBI *trail, float *followed_matrix, float *parent_matrix);
int trl_set_width(RX_OBI *trail, float angle);
// Ring bookkeeping back to no points.
int trl_reset(RX_Trl *trl);
// Edge mode 2 geometry of the segment ending at the newest point: its side
// offset (trl_compute_offset) and four corners (trl_set_corners).
int trl_set_segment(RX_Trl *trl);
int trl_compute_offset(const RX_Trl *trl, const float *start, const float *end, float *offset);
void trl_set_corners(const float *start, const float *end, const float *offset, float *corners);
RX_TrlPoint *trl_add_point(RX_Trl *trl, const RX_TrlPoint *point);
int trl_check_spacing(float tolerance, const float *new_point, const float *newest,
                      const float *previous);
float trl_interpolate(float distance, float near_distance, float far_distance, float far_value);
float trl_distance(RX_OBI *eye, const float *matrix);
float trl_distance2(RX_OBI *eye, const float *matrix);
int RXU_trl_draw(RX_OBI *trail, void *user_data);

int RXI_trl_frame();
int RXI_trl_free_all();
