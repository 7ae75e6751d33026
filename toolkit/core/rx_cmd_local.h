// The command language: keyword tables, the word scanner, value parsers and
// the interpreter state shared by the command, command-file and import
// modules. The OpenFlight loader's link directives use the same tables and
// parsers.
#pragma once

#include <cstdint>

#include "rx_public.h"

// A keyword handler: context and argument depend on the table (commands get
// their word cursor and the whole command text); positive is 0 for the "no"
// form of the keyword.
typedef int (*CMS_HandlerFn)(void *context, const char *argument, int positive);

// One table row; a row with a null name ends the table.
struct RX_CMS_KEYWORD {
  const char *name;
  CMS_HandlerFn handler;
  uint32_t flags;
};

constexpr uint32_t CMS_FLAG_NO_FORM = 0x8000;

// The words of one command. Each word is copied into storage that belongs to
// the cursor and is freed with it (cms_cursor_free).
struct CMS_Cursor {
  const char *text;  // the command
  const char *pos;   // scanning position
  char **words;
  int count;
  int capacity;
};

void cms_cursor_init(CMS_Cursor *cursor, const char *text);
void cms_cursor_free(CMS_Cursor *cursor);
char *cms_next_arg(CMS_Cursor *cursor);
// 1 when more words follow.
int cms_more_args(const CMS_Cursor *cursor);
// The rest of the command from the scanning position, white space skipped;
// consumes it.
const char *cms_rest(CMS_Cursor *cursor);

const RX_CMS_KEYWORD *cms_keyword_find(const char *word, const RX_CMS_KEYWORD *table,
                                       int *positive);
// Splits keyword=value in place: the keyword is ended after its run of
// letters, digits and "_"; *value is null without "=". Quotes around the
// value are removed.
int cms_split_value(char *word, char **end_of_keyword, char **value);
// Removes one pair of matching quotes around text, in place.
char *cms_unquote(char *text);

int cms_parse_int(const char *text, int *value);
int cms_parse_float(const char *text, float *value);
int cms_parse_float2(const char *text, float *value);
int cms_parse_float3(const char *text, float *value);
int cms_parse_int3(const char *text, int *value);
int cms_control_value(const char *text, int *value);
const char *cms_control_name(int value);

// Interpreter.
int RXI_cmd_dispatch(const char *command, const char *whole);
int process_file(const char *spec, int quiet_if_missing);
int RXI_cmd_init_files();
const char *RXI_cmd_current_file();
int RXI_cmd_inq_verify();
void RXI_cmd_set_verify(int level);
void RXI_cmd_set_abort(int to_top);
void RXI_cmd_set_end_of_file();
// Prints the unrecognized-keyword message.
void RXI_cmd_unrecognized(const char *word, const char *command);
// Forgets the interpreter state (tests).
void RXI_cmd_reset();
// What "quit" ends the process with (null: exit). Tests and fuzz targets
// replace it to stay alive; when it returns, "quit" stops processing as
// "abort" does.
typedef void (*RXI_CmdExitFn)(int status);
void RXI_cmd_set_exit_fn(RXI_CmdExitFn fn);

// File nesting and the flags that stop processing.
int RXI_cmd_enter_file(const char *name, const char **saved);
void RXI_cmd_leave_file(const char *saved);
int RXI_cmd_flags(int *abort, int *abort_to_top, int *end_of_file);
void RXI_cmd_clear_flags(int abort, int abort_to_top, int end_of_file);
