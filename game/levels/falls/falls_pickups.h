// Level Falls' network pickups, in world units (x east, y up, z); read by
// the level and by the demo data builder, which lays ground under each.
#pragma once

// Gives the level its placing table and its start point. FallsPickups walks the rows from top to
// bottom and hands out consecutive indexes, so a row put in the middle shifts the index of those
// after it. Of the 63 rows, 6 boost and 14 first-aid rows depend on the item mask; with both kinds
// off, 43 are left.
struct FallsPickupRow {
  // Compared letter by letter with NET_BOOS_WEAP and NET_FAID_BONUS to find the optional rows, so
  // a misspelt one would be placed whatever the mask says.
  const char *name;
  // Passed on to CreateNetPickup beside the name; rows of the same name carry the same kind.
  int kind;
  // A height can lie below a basin's surface: the row at 15031, 3716, -13897 is under the water at
  // 4121, and the one at 21118, 9231, -14998 under that at 9687.
  float x, y, z;
};

// Boost rows are placed only when boosts are allowed, first-aid rows only
// when first aid is; the indexes run on over the rows placed.
constexpr FallsPickupRow kFallsPickups[] = {
    {"NET_BULL_AMO", 13, 7927, 4574, -5436},     {"NET_BULL_AMO", 13, -46980, 12000, 25085},
    {"NET_BULL_AMO", 13, -20538, 11518, 30921},  {"NET_BULL_AMO", 13, -3511, 9362, 35182},
    {"NET_BULL_AMO", 13, 46619, 11944, 25861},   {"NET_BULL_AMO", 13, 20227, -3905, 13120},
    {"NET_BULL_AMO", 13, 10404, 12000, -26745},  {"NET_BULL_AMO", 13, -24081, 11318, -27853},
    {"NET_BULL_AMO", 13, 15031, 3716, -13897},   {"NET_BULL_AMO", 13, 21118, 9231, -14998},
    {"NET_BULL_AMO", 13, -18675, -3762, 11814},  {"NET_BULL_AMO", 13, -39206, 11569, -5570},
    {"NET_MISL_WEAP", 1, 1692, 4619, -5112},     {"NET_MISL_WEAP", 1, -44307, 10039, 42642},
    {"NET_MISL_WEAP", 1, 41328, 12000, 41899},   {"NET_MISL_WEAP", 1, 27779, 11463, 41800},
    {"NET_MISL_WEAP", 1, -11585, 10596, -59},    {"NET_MISL_WEAP", 1, 40116, 11748, -18588},
    {"NET_MISL_WEAP", 1, 32779, -3652, 25690},   {"NET_MISL_AMO", 10, -4710, 4739, 1154},
    {"NET_MISL_AMO", 10, 40806, 11878, -16502},  {"NET_MISL_AMO", 10, -42239, 10581, 45174},
    {"NET_MISL_AMO", 10, 33739, 11260, 37478},   {"NET_MISL_AMO", 10, 40900, 11743, -17735},
    {"NET_MISL_AMO", 10, 36392, 11677, -39238},  {"NET_PLAS_WEAP", 2, 7924, 10216, -31095},
    {"NET_PLAS_WEAP", 2, -39765, 10108, -20764}, {"NET_PLAS_WEAP", 2, -21419, 11967, 41371},
    {"NET_PLAS_WEAP", 2, 39071, -3713, 38421},   {"NET_PLAS_WEAP", 2, -7027, 12000, -39391},
    {"NET_CELL_AMO", 11, -19821, 11028, 41835},  {"NET_CELL_AMO", 11, 39040, -3646, 36665},
    {"NET_CELL_AMO", 11, 4384, 3668, -12655},    {"NET_CELL_AMO", 11, 8043, 9345, -33099},
    {"NET_CELL_AMO", 11, -24291, 11717, -42460}, {"NET_CELL_AMO", 11, 13293, 3333, 3909},
    {"NET_LASE_WEAP", 3, 37975, 10594, -33650},  {"NET_LASE_WEAP", 3, 13044, 6587, 34096},
    {"NET_NUKE_WEAP", 4, 7434, 8974, -20123},    {"NET_NUKE_WEAP", 4, -17603, 11275, 45496},
    {"NET_NUKE_WEAP", 4, 39128, -3786, 40433},   {"NET_BOOS_WEAP", 5, -17404, 10498, -18127},
    {"NET_BOOS_WEAP", 5, 1655, 9518, 23255},     {"NET_BOOS_WEAP", 5, 35214, 7633, 20492},
    {"NET_BOOS_WEAP", 5, 13225, 11215, -42857},  {"NET_BOOS_WEAP", 5, 39094, -3553, 35303},
    {"NET_BOOS_WEAP", 5, -41941, 12000, -4171},  {"NET_FAID_BONUS", 20, -11009, 8615, 16402},
    {"NET_FAID_BONUS", 20, -17134, 10204, 42705}, {"NET_FAID_BONUS", 20, 38800, 10377, -29451},
    {"NET_FAID_BONUS", 20, 26830, 8727, -30015}, {"NET_FAID_BONUS", 20, -8445, 10830, -26868},
    {"NET_FAID_BONUS", 20, -29761, 9791, 23177}, {"NET_FAID_BONUS", 20, -41629, 10905, -42124},
    {"NET_FAID_BONUS", 20, 1033, 3812, -15062},  {"NET_FAID_BONUS", 20, 4776, 3812, -15062},
    {"NET_FAID_BONUS", 20, 9813, 3812, -15062},  {"NET_FAID_BONUS", 20, 2803, 9120, -26944},
    {"NET_FAID_BONUS", 20, 13476, 8914, -35523}, {"NET_FAID_BONUS", 20, 19129, 8748, -30343},
    {"NET_FAID_BONUS", 20, -41757, 11105, -40680}, {"NET_STEA_BONUS", 21, -146, 3735, -1971},
    {"NET_STEA_BONUS", 21, 14429, 9047, -22952},
};
// InitFalls copies this by its size into the player's position, so it has to stay three floats.
// Height 500 is well below the surface of 4121 at this point.
constexpr float kFallsStart[3] = {0, 500, 0};
