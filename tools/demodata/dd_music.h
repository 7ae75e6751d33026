// The CD's music: one piece per track, written note by note and
// synthesised here (see dd_music.cpp).
#pragma once

#include <cstdint>
#include <vector>

// The music tracks' sample rate (mono, 16-bit), the sound output's own.
constexpr int DD_MUSIC_RATE = 22050;

// Track n (2 to 8) as mono samples at DD_MUSIC_RATE, `seconds` long. The
// same track gives the same samples on every run.
void DD_music_track(int n, double seconds, std::vector<int16_t> *out);
