// Beam models, recorded into a definition's display list.

#include "g_beam.h"

#include <GL/gl.h>

#include <cmath>

#include "rx_db_public.h"

const float BeamDefaultCore[4] = {1.0f, 0.1f, 0.1f, 0.1f};
const float BeamDefaultGlow[4] = {1.0f, 0.5f, 0.2f, 0.4f};

namespace {

constexpr float kPi = 3.14159265358979f;

void tube(int segments, float radius, const float *colour) {
  glColor4f(colour[0], colour[1], colour[2], colour[3]);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= segments; i++) {
    // The last pair repeats the first exactly, so the tube closes.
    const float a = 2.0f * kPi * float(i % segments) / float(segments);
    const float x = std::cos(a) * radius, y = std::sin(a) * radius;
    glVertex3f(x, y, 0.0f);
    glVertex3f(x, y, 1.0f);
  }
  glEnd();
}

}  // namespace

int BuildBeamModel(const char *name, int segments, const float *core, const float *glow) {
  if (!name || !name[0] || segments < 3) return -1;
  RX_OBD *existing = nullptr;
  if (RX_obd_inq_by_name(name, &existing) == 0 && existing) return 0;
  RX_OBD *obd = nullptr;
  if (RX_obd_open(name, &obd) != 0 || !obd) return -1;
  // The core is drawn inside the glow; both are seen through.
  tube(segments, BEAM_CORE_RADIUS, core ? core : BeamDefaultCore);
  tube(segments, BEAM_GLOW_RADIUS, glow ? glow : BeamDefaultGlow);
  RX_obd_set_alpha_state(obd, 1);
  RX_obd_close(obd);
  return 0;
}
