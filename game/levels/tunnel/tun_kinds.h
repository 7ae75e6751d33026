// The tunnel's segment kinds: per kind its definition name, its turn
// (radians about y; a right bend is negative) and its length along the
// half-turned heading. A bend turns by half its angle before its step and
// by the other half after it; kinds of length 0 share the next segment's
// place. Shared by the level and by the demo data's model builder.
#pragma once

constexpr int TUNNEL_KINDS = 69;
constexpr float TUNNEL_BEND = 0.392699f;  // pi/8

struct TunnelKind {
  const char *Name;
  float Turn;
  float Length;
};

inline constexpr TunnelKind TunnelKinds[TUNNEL_KINDS] = {
    {"TUNL1", 0, 3281},         {"TUNL2", 0, 3281},        {"TUNL3", 0, 3281},
    {"TUNL4", 0, 3281},         {"TUNL5R", -TUNNEL_BEND, 5299.47f},
    {"TUNL6L", TUNNEL_BEND, 504.0f},                       {"TSML", 0, 3281},
    {"TSMLR", -TUNNEL_BEND, 5299.2f},                      {"TSMLL", TUNNEL_BEND, 504.0f},
    {"TSMLEND", 0, 0},          {"TSMLSRT", 0, 3281},      {"TROCK", 0, 6562},
    {"TDWNSRT", 0, 0},          {"TDWNSRT2", 0, 9843},     {"TUNENDWL", 0, 0},
    {"CRUSHROOM", 0, 9843},     {"GAST", 0, 3281},         {"TDWNEND", 0, 6562},
    {"GASTANK", 0, 0},          {"TSMLUP", 0, 0},          {"TSMLRT", 0, 0},
    {"TSMLLT", 0, 0},           {"TSMLDN", 0, 0},          {"INCINER", 0, 0},
    {"CRUSHCON", 0, 0},         {"TDWNBIT", 0, 3281},      {"TUNL4F", 0, 3281},
    {"TDWNR", -TUNNEL_BEND, 3974.4f},                      {"TDWNL", TUNNEL_BEND, 378.0f},
    {"TSMLRISE", 0, 3281},      {"BAREL", 0, 0},           {"TWAT", 0, 0},
    {"TDWNDOOR", 0, 0},         {"TSMLEND2", 0, 6562},     {"TSMLSRT2", 0, 3281},
    {"TFENCE", 0, 0},           {"TDWNGEAR", 0, 3281},     {"TSTART", 0, 0},
    {"TDWNPIT", 0, 9843},       {"TDWNPIT2", 0, 0},        {"TDWNPIT3", 0, 0},
    {"TUNL2CAN", 0, 3281},      {"TFANL", 0, 0},           {"TFANU", 0, 0},
    {"TROCK2", 0, 0},           {"TBAR1", 0, 0},           {"HILLLT", 0, 0},
    {"HILLRT", 0, 0},           {"CRUSHTWO", 0, 0},        {"TWAREH", 0, 39372},
    {"TSMLS2WH", 0, 3281},      {"TSMLE2WH", 0, 6562},     {"SPOT2", 0, 0},
    {"TSMLSPRAY", 0, 0},        {"TSMLOPEN", 0, 6562},     {"TFAND", 0, 0},
    {"TFANR", 0, 0},            {"TSMLUP2", 0, 0},         {"TSMLRT2", 0, 0},
    {"TSMLLT2", 0, 0},          {"TSMLDN2", 0, 0},         {"TSMLUP3", 0, 0},
    {"TSMLRT3", 0, 0},          {"TSMLLT3", 0, 0},         {"TSMLDN3", 0, 0},
    {"CRUSHROOM2", 0, 6562},    {"TPIPE", 0, 0},           {"TROCKETS", 0, 0},
    {"TROCKETE", 0, 0},
};

// The kinds the course never lays: their rows only keep the table's
// numbering.
inline constexpr int TunnelUnusedKinds[5] = {14, 23, 30, 52, 59};
