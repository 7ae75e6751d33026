/*
 * Brings the toolkit up as GL library, object definitions, then textures, and frees textures
 * before the definitions.
 */
#include "game_test_support.h"

#include "glide_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"

namespace game_test {

void StartToolkit() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  RXI_prl_init();
  RXI_obd_init();
  RXI_txr_init();
}

void StopToolkit() {
  RX_txr_free_all();
  RXI_obd_free_all();
}

}  // namespace game_test
