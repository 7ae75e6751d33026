// Test hooks of the board's drawing threads.
#pragma once

// The drawing threads from now on for every board (the open ones at once,
// after what they queued is drawn; the others when their window opens): 0
// draws inline, -1 as KROVANE_BOARD_THREADS says (unset or a negative
// count: the cores less one, at most 8). Kept across KRV_glide_reset.
void KRV_glide_board_threads(int n);
// The threads the board draws with now (0: inline).
int KRV_glide_board_thread_count(int board);
