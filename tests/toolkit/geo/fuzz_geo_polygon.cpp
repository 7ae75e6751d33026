// Polygons as a model file may hand them over: any coordinates, any count.
// The bytes are read as floats, three per vertex; the polygon is decomposed
// on its own and fed to a surface, which is then prepared and queried.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rx_geo_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t count = size / 12;
  if (count > 300) count = 300;
  std::vector<float> v(count * 3);
  if (count) memcpy(v.data(), data, count * 12);

  std::vector<float> out(762 * 3);
  std::vector<int> sizes(762);
  int total = 0;
  pgd_polygon_decompose_3(3, int(count), v.data(), 762, "fuzz", &total, out.data(),
                          sizes.data());
  if (total < 0 || total > 762) __builtin_trap();

  RXI_geo_init();
  RX_Geo *s = nullptr;
  RX_geo_create(&s);
  RXI_geo_begin(s);
  for (size_t i = 0; i < count; i++) RXI_geo_add_vertex(s, &v[i * 3]);
  RXI_geo_end(s);
  RXI_geo_set_cell_bytes_max(132 * 4096);
  RXI_geo_surface_prepare(s);
  for (size_t i = 0; i < count; i++) {
    RX_GeoFace *f = nullptr;
    RX_geo_inq_face_xz(s, nullptr, v[i * 3], v[i * 3 + 2], &f);
    float h, pitch, roll;
    RX_geo_face_inq_height(f, v[i * 3], v[i * 3 + 2], &h);
    RX_geo_face_inq_attitude(f, v[i * 3 + 1], &pitch, &roll);
    const float *end = &v[((i + 1) % count) * 3];
    RX_geo_inq_segment_hit(s, &v[i * 3], end, &f, nullptr, nullptr);
  }
  RXI_geo_free_all();
  return 0;
}
