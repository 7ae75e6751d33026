// Internals shared by the smoke files.
#pragma once

#include "rx_smo_public.h"

// The record of a smoke instance (its callback data with the SMO tag).
RX_Smo *RXP_smk_record(RX_OBI *smoke);
void RXP_smk_free_puffs(RX_Smo *s);
void RXP_smk_free_tables(RX_Smo *s);
// Table lookups: the index advanced to the puff's age, then the value
// (interpolated for the linear tables).
float RXP_smk_lookup(const RX_SmoTable *t, int32_t *index, float age);
const float *RXP_smk_step(const RX_SmoTable *t, int32_t *index, float age, int width);
