// Internals of the file-spec expansion.
#pragma once

#include "r_local.h"

constexpr int EFS_DEPTH_MAX = 100;          // nested variable values
constexpr int EFS_INITIAL_BUFFER = 1024;
constexpr int EFS_BRACE_DEPTH_MAX = 256;    // nested {...} lists
constexpr int EFS_NODES_MAX = 4096;         // parsed pieces of one file spec

// One expansion in progress.
struct RI_EFS {
  const EFS_OPTIONS *options;  // may be null
  uint32_t flags;
  const char *spec;            // the caller's text, for messages
};

// Prints an expansion message when the caller asked for reports.
void RI_efs_report(const RI_EFS *e, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Variable expansion of spec into out; 0 or a negative EFS_ERR_*.
int RI_efs_expand_vars(RI_EFS *e, const char *spec, RI_TEXT *out);
