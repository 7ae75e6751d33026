// Test hooks of the media stand-in: the call log, injected failures, and
// what the graph did. Not part of the platform interface.
#pragma once

#include <string>
#include <vector>

#include "dshow.h"

// Every interface call as "Method args", in order; cleared by reset.
const std::vector<std::string> &DSH_test_log();
// Forgets the log and the failures; the graphs alive stay.
void DSH_test_reset();
// The call named method (as logged, e.g. "RenderFile") fails with code,
// after letting `skip` calls through; once.
void DSH_test_fail(const std::string &method, HRESULT code, int skip = 0);
// The next GetEvent of any graph returns this event first (as a broken
// stream or a closed video window would raise it).
void DSH_test_queue_event(long code);
// Graphs alive, frames presented by all graphs since the reset.
int DSH_test_live_graphs();
int DSH_test_frames_presented();
