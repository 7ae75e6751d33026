// Internals shared by the trail files.
#pragma once

#include "rx_trl_public.h"

// The trail record of an instance (its user data with the TRL tag), or null.
RX_Trl *RXP_trl_record(RX_OBI *trail);
void RXP_trl_list_add(RX_Trl *trl);
void RXP_trl_list_remove(RX_Trl *trl);
RX_Trl *RXP_trl_list_first();
// The view a draw uses (null: draw the raw points).
RX_TrlView *RXP_trl_draw_view(RX_Trl *trl);
