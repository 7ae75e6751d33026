// Level Canyon's placements: the start, the units and their rounds, the
// TIME pickups and the network pickups, in world units (x east, y up, z).
// The demo data builder reads the same table to lay ground under each of
// them.
#pragma once

struct CanyonPlace {
  const char *what;  // the unit's or pickup's definition
  int kind;          // a network pickup's kind; otherwise 0
  float x, y, z;
  float heading;
};

// Network pickup rows: boost rows are placed only when boosts are allowed,
// first-aid rows only when first aid is.
constexpr CanyonPlace kCanyonPickups[] = {
    {"NET_BULL_AMO", 13, 2000, 2100, -10000, 0},   {"NET_BULL_AMO", 13, 20000, 2100, 5000, 0},
    {"NET_BULL_AMO", 13, 45000, 3600, -80000, 0},  {"NET_BULL_AMO", 13, 10000, 4100, -75000, 0},
    {"NET_MISL_WEAP", 1, 30000, 2100, -30000, 0},  {"NET_MISL_WEAP", 1, 60000, 4100, -90000, 0},
    {"NET_MISL_WEAP", 1, -5000, 4100, -65000, 0},  {"NET_MISL_AMO", 10, 5000, 2100, -40000, 0},
    {"NET_MISL_AMO", 10, 50000, 2100, 10000, 0},   {"NET_MISL_AMO", 10, 25000, 4100, -85000, 0},
    {"NET_PLAS_WEAP", 2, 40000, 2100, -50000, 0},  {"NET_PLAS_WEAP", 2, 0, 4100, -90000, 0},
    {"NET_CELL_AMO", 11, 55000, 2100, -20000, 0},  {"NET_CELL_AMO", 11, 30000, 4100, -70000, 0},
    {"NET_LASE_WEAP", 3, 15000, 2100, 20000, 0},   {"NET_NUKE_WEAP", 4, 62000, 4100, -65000, 0},
    {"NET_BOOS_WEAP", 5, 35000, 2100, 15000, 0},   {"NET_BOOS_WEAP", 5, 20000, 4100, -92000, 0},
    {"NET_FAID_BONUS", 20, -900, 2100, -6000, 0},    {"NET_FAID_BONUS", 20, 45000, 2100, -45000, 0},
    {"NET_FAID_BONUS", 20, 5000, 4100, -80000, 0}, {"NET_STEA_BONUS", 21, 60000, 2100, -5000, 0},
};

// The player's start and the single-player units.
constexpr CanyonPlace kCanyonStart = {"START", 0, 25000, 1800, 10000, 3.1416f};
constexpr CanyonPlace kCanyonUnits[] = {
    {"MGUN", 0, 19500, 1500, -14000, 0},       {"MGUN", 0, 32000, 1500, -40000, 1.6f},
    {"MGUN", 0, 8000, 3300, -70000, 0.8f},     {"LASGUN", 0, 45000, 1500, -30000, 3.1f},
    {"LASGUN", 0, 20000, 3300, -88000, 0},     {"PORTRING", 0, 52000, 3500, -60000, 0},
    {"HOVTNK", 0, 10000, 1500, -5000, 0},      {"HOVTNK", 0, 40000, 1500, -20000, 1.5f},
    {"SUB", 0, 20000, 757, -20000, 0},         {"HELI", 0, 30000, 1500, -50000, 0},
    {"TIME", 0, 12000, 1700, -25000, 0},       {"TIME", 0, 50000, 3500, -75000, 0},
};

// The moving units' rounds, by their row in kCanyonUnits: each unit drives
// or flies its points in order and starts again at the first. The hover
// tanks keep to the plateau round the lake, the submarine to the lake's
// deep water (under 757), the helicopter circles the south above the rock.
constexpr int CANYON_ROUTE_POINTS = 6;
struct CanyonRoute {
  int unit;   // row of kCanyonUnits
  int count;  // points used
  float points[CANYON_ROUTE_POINTS][3];
};
constexpr CanyonRoute kCanyonRoutes[] = {
    {6, 5, {{10000, 1500, -5000}, {2000, 1500, -18000}, {4000, 1500, -40000},
            {10000, 1500, -52000}, {11000, 1500, -30000}}},
    {7, 5, {{40000, 1500, -20000}, {52000, 1500, -35000}, {60000, 1500, -15000},
            {50000, 1500, 0}, {35000, 1500, 5000}}},
    {8, 5, {{20000, 500, -20000}, {14000, 500, -10000}, {26000, 500, -8000},
            {26000, 500, -32000}, {14000, 500, -32000}}},
    {9, 5, {{30000, 6000, -50000}, {15000, 6500, -40000}, {8000, 6000, -62000},
            {25000, 7000, -78000}, {45000, 6500, -66000}}},
};
