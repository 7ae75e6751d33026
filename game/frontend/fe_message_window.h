// Message windows: a small stack of lines at a fixed place. A posted line
// types out with a sound, stays its display time, slides one line away and
// fades while the next line types in. Each window draws every frame
// through a periodic trigger of its own name, made on its first post.
#pragma once

struct FeMessageWindow;

// colours: colour_count RGBA records (four floats each), copied. Null when
// an allocation fails or an argument makes no window (no colour, no line
// slot, a negative line length).
FeMessageWindow *MessageWindowCreate(const char *name, float width, float height, float x,
                                     float y, int colour_count, const float *colours,
                                     int centred, int upward, float rate, float display,
                                     float slide, int line_length, int capacity,
                                     const char *sound);
// Dropped when the window holds all its lines; texts are cut to the line
// length; a colour index out of range takes colour 0.
int MessageWindowPost(FeMessageWindow *window, const char *text, int colour);
// One frame of the window: queues its lines as 2D strings.
int MessageWindowDraw(FeMessageWindow *window);
int MessageWindowLineCount(const FeMessageWindow *window);
