// Internals shared by the trail files.
#pragma once

#include "rx_trl_public.h"

// The trail record of an instance (its user data with the TRL tag), or null.
RX_Trl *RXP_trl_record(RX_OBI *trail);
void RXP_trl_list_add(RX_Trl *trl);
void RXP_trl_list_remove(RX_Trl *trl);
RX_Trl *RXP_trl_list_first();
// The view a draw uses (null: draw the raw points); a channel being drawn
// that has no view yet gets one here.
RX_TrlView *RXP_trl_draw_view(RX_Trl *trl);
// A new view of the trail for channel, not yet linked nor filled.
RX_TrlView *RXP_trl_view_make(RX_Trl *trl, void *channel);
