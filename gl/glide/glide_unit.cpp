// Board units: the records of the Glide boards the back end drives, and the
// library-wide settings read at start-up.

#include "glide_local.h"

GlideUnit rxp_glide_units[RXP_GLIDE_MAX_UNITS];
int rxp_glide_unit_count;
GlideUnit *rxp_glide_unit_current;
int rxp_glide_tmu_free_count;
int rxp_glide_voodoo2_class;
GlideSettings rxp_glide_settings;
int rxp_glide_swap_interval = 1;
int rxp_glide_pending_limit;

GlideUnit *RXP_prl_glide_unit(int unit) {
  if (unit < 0 || unit >= rxp_glide_unit_count) return nullptr;
  return &rxp_glide_units[unit];
}
