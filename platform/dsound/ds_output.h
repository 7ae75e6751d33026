// The one output stream of the platform: 22050 Hz, 16-bit stereo. Sources
// (DirectSound's buffers, the CD) are mixed into it lazily: every call that
// changes what is heard first mixes the stream up to the clock's present,
// so the stream is exact however rarely it is pumped. The stream goes to an
// SDL2 audio device when one opens, and to the WAV file KROVANE_AUDIO_DUMP
// names.
#pragma once

#include <cstdint>

constexpr int DSO_RATE = 22050;

// A source adds `frames` stereo frames into acc (interleaved L, R), already
// scaled to its own gains; the stream applies the line gain it was added
// under. Sources are mixed in the order they were registered.
typedef void (*DSO_source_fn)(int32_t *acc, int frames, void *user);

enum DSO_Line { DSO_LINE_WAVE = 0, DSO_LINE_CD = 1, DSO_LINE_COUNT = 2 };

// Opens the stream (the clock's present becomes frame 0) when it is not
// open yet. Safe to call often.
void DSO_open();
// Mixes the stream up to the clock's present.
void DSO_pump();
void DSO_add_source(DSO_Line line, DSO_source_fn fn, void *user);
void DSO_remove_source(DSO_source_fn fn, void *user);
// Line gains, 0..1 (1 at start). Mixes up to the present first.
void DSO_set_line_gain(DSO_Line line, double gain);
double DSO_line_gain(DSO_Line line);
// Closes the stream: the dump file gets its final sizes.
void DSO_close();
