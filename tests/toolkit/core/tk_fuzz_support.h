// Shared set-up of the command-language fuzz targets: a private working
// directory, quiet output, a "quit" that does not end the process, and the
// state put back after every input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk_fuzz {

// Before each input. Once per process: makes a fresh directory for the
// inputs to find, source and test files in, sends standard output to
// /dev/null, silences toolkit messages and keeps "quit" from ending the
// process. Every time: changes into that directory.
void Setup();

// After each input: returns to the starting directory, frees queued import
// requests, forgets the interpreter state and restores the environment the
// process started with.
void Restore();

}  // namespace tk_fuzz
