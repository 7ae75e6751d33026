// Shared set-up of the command-language fuzz targets: a private working
// directory, quiet output, a "quit" that does not end the process, and the
// state put back after every input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk_fuzz {

// Once per process: works in a fresh directory (the inputs may create,
// source and test files there), sends standard output to /dev/null,
// silences toolkit messages and keeps "quit" from ending the process.
void Setup();

// After each input: frees queued import requests, forgets the interpreter
// state and restores the environment the process started with.
void Restore();

}  // namespace tk_fuzz
