// The base library: allocators that never return null, the message
// functions every layer prints through, case-insensitive comparison, the
// binary reader for plain and scrambled input files, the small-block pool,
// environment setters, file-spec expansion, path names and command-line
// splitting.
//
// Shared by the toolkit, the GL library, the image readers and the game.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Memory
//
// The allocators never return null: when memory runs out they print
// "R_malloc: Fatal: failed to allocate %u bytes" (or the same naming
// R_calloc) on the error stream and end the process with status 1. Sizes
// that come from outside input must be checked before they get here.
// ---------------------------------------------------------------------------

void *R_calloc(size_t count, size_t size);
void *R_malloc(size_t size);
void *R_realloc(void *block, size_t size);  // null block allocates
void R_free(void *block);                   // null is ignored

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

enum {
  R_MSG_SEV_NONE = 0,
  R_MSG_SEV_DETAIL = 1,
  R_MSG_SEV_INFO_DETAIL = 1,
  R_MSG_SEV_INFO = 2,
  R_MSG_SEV_INFO_BRIEF = 3,
  R_MSG_SEV_WARNING = 4,
  R_MSG_SEV_ERROR = 5,
  R_MSG_SEV_FATAL = 6,
};

enum {
  R_MSG_FLAG_NONE = 0,
  R_MSG_FLAG_SUPPRESS_INTRO = 1,   // no version banner at start-up
  R_MSG_FLAG_SUPPRESS_PREFIX = 2,  // no prefix before the message
  R_MSG_FLAG_FORCE = 4,            // print whatever the severity
};

// A message prints when its severity reaches the verbosity (from
// R_ENV_MSG_VERBOSITY, default INFO) or when FORCE is given per call or in
// R_ENV_MSG_FLAGS. A null stream means stderr; a message on stderr flushes
// stdout first so that the two interleave in call order. Returns the
// characters written (prefix included), 0 when filtered, or a negative
// stream error.
int R_msg_vprint(FILE *stream, int severity, int code, int flags, const char *format,
                 va_list args);
int R_msg_print(FILE *stream, int severity, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// Continuation pieces of one message: no prefix.
int R_msg_print_cont(FILE *stream, int severity, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int R_msg_print_flags(FILE *stream, int severity, int code, int flags, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

int R_msg_set_verbosity(int value);
int R_msg_inq_verbosity(int *value);
int R_msg_inq_flags(int *flags);  // the flags from R_ENV_MSG_FLAGS
const char *R_msg_inq_prefix();
// A null prefix restores the default "Varnel: ". The text is copied.
int R_msg_set_prefix(const char *prefix);
// The severity and code of the last message (printed or not) and the
// highest severity seen since start-up.
int R_msg_inq_last(int *severity, int *code);
int R_msg_inq_highest(int *severity);
// Forgets the message state so that the next message function reads the
// environment again (tests, and a toolkit restart).
void RI_msg_reset();

// Case-insensitive comparisons (upper case folded to lower case): 0 when
// equal, -1 or 1 by the first differing character. A null string compares
// as empty.
int R_str_equal_nocase(const char *a, const char *b);
int R_str_equal_nocase_n(const char *a, const char *b, size_t n);

// ---------------------------------------------------------------------------
// Binary reader
//
// Multi-byte values are little-endian in the file and are assembled byte by
// byte, so reads give the same values on any host. A scrambled file starts
// with "-=*+" or "+*=-", a header text whose "--" key lines hash into the
// key, the line "++", one byte and padding to a multiple of 8; its body is
// XOR-scrambled by key and file offset.
// ---------------------------------------------------------------------------

constexpr int R_BIN_PATH_MAX = 1024;
// The longest header the reader accepts, magic and padding included.
constexpr int R_SCRAMBLED_HEADER_MAX = 1 << 20;

struct R_BIN_READER {
  FILE *stream;               // opened "rb" by the caller
  char path[R_BIN_PATH_MAX];  // for messages
  int scrambled;              // 1 when the file has a scrambled header
  uint32_t key;               // header hash
  int header_length;          // bytes of header, magic included
  int position;               // file offset of the next byte
  // Set by a short read and kept: every later read fails at once. The
  // position still counts the bytes the short read consumed, so it stays in
  // step with the stream. A caller that seeks clears it with the position.
  int failed;
};

// The caller has opened the stream and filled the path. Returns the header
// length (0 for a plain file, rewound to offset 0) and sets the position to
// it; -1 when 4 bytes cannot be read or the header is bad.
int R_bin_open(R_BIN_READER *reader);
int R_bin_read_bytes(R_BIN_READER *reader, void *buffer, int n);
int R_bin_read_byte(R_BIN_READER *reader, uint8_t *value);
int R_bin_read_short(R_BIN_READER *reader, int16_t *value);
int R_bin_read_int(R_BIN_READER *reader, int32_t *value);
int R_bin_read_float(R_BIN_READER *reader, float *value);
// Reads bytes up to and including a NUL, or n bytes. The buffer always ends
// in a NUL: a string of n bytes or more is cut to n - 1 characters, and
// nothing is written past buffer[n - 1]. -1 on a short read (the buffer
// still holds a terminated string) or when n < 1.
int R_bin_read_string(R_BIN_READER *reader, char *buffer, int n);

// Reads a scrambled header from stream, or from descriptor fd when stream
// is null. consumed counts the bytes read before the call; with magic_kind
// given, the 4-byte magic is read first and classified (1 "+*=-", 0 "-=*+",
// -1 neither). Key lines are hashed into *key only when key is given and
// *key is 0. Returns the bytes read (magic, text, end line, extra byte,
// padding), or -1 with a message on the error stream.
int R_read_scrambled_header(FILE *stream, int fd, const char *path, int consumed, uint32_t *key,
                            int *magic_kind);
// XORs n bytes that start at file offset position; scrambling and
// descrambling are the same. Returns the position after the buffer.
int64_t R_descramble(uint32_t key, int64_t position, void *buffer, size_t n);
uint32_t RXI_text_hash(const char *text, uint32_t hash);

// ---------------------------------------------------------------------------
// Small-block pool: free lists of 16-byte size classes for the many small
// records of a model load, released after every import.
// ---------------------------------------------------------------------------

void R_pool_init();
void *R_pool_alloc(size_t size);
void R_pool_free(void *block);
void R_pool_release_all();

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

// Lengths below 0 mean up to the NUL; a null value removes the variable.
int R_sys_setenv(int name_length, const char *name, int value_length, const char *value);
int R_sys_setenv_n(int name_length, const char *name, int value_length, const char *value);
int R_sys_setenv_value(const char *name, const char *value);
int R_sys_unsetenv(const char *name);
// A pattern ending in "*" with wildcard set removes every variable whose
// name begins with the rest; returns the count (0 for a single name).
int RXI_env_remove(const char *pattern, int wildcard, int verbose);
// Prints the variables matching pattern (null: all) on stdout; returns the
// number listed.
int RXI_env_list(const char *pattern);

// ---------------------------------------------------------------------------
// File name patterns: $VAR, ${VAR:mods}, $(VAR), ~, {a,b} alternatives.
// ---------------------------------------------------------------------------

enum {
  EFS_OPT_EXISTING = 1,           // keep only words that name a readable file
  EFS_OPT_FIRST = 2,              // stop at the first kept word
  EFS_OPT_DROP_UNDEFINED = 4,     // an undefined variable drops its alternative
  EFS_OPT_REPORT = 8,             // print errors on stderr
  EFS_OPT_LOOKUP_CALLBACK = 16,   // variables come from the lookup callback
};

enum {
  EFS_ERR_MEMORY = -2,
  EFS_ERR_SYNTAX = -3,
  EFS_ERR_UNDEFINED = -4,
  EFS_ERR_TILDE_NAME = -5,
  EFS_ERR_TOO_LONG = -7,
};

// Longest word of an expansion, and the most words one expansion may give.
constexpr int EFS_WORD_MAX = 1023;
constexpr int EFS_WORDS_MAX = 4096;

typedef const char *(*EFS_LOOKUP_FN)(const char *name, void *user);
// Returns the home directory, or null to fall back to $HOME.
typedef const char *(*EFS_HOME_FN)(void *user);

struct EFS_OPTIONS {
  uint32_t flags;
  EFS_LOOKUP_FN lookup;  // used with EFS_OPT_LOOKUP_CALLBACK
  EFS_HOME_FN home;      // optional
  void *user;            // passed to both callbacks
};

// Variables only; *result is a new heap string (R_free).
int efs_expand_path(const EFS_OPTIONS *options, const char *spec, char **result);
// Variables, then alternatives; *list is a null-terminated array of heap
// strings (efs_free_list). Returns the number of words or an error.
int efs_expand_list(const EFS_OPTIONS *options, const char *spec, char ***list);
void efs_free_list(char **list);
// The first word into buffer: 1, 0 when there is none, or an error (-7
// when it does not fit). Null options mean EXISTING, FIRST,
// DROP_UNDEFINED and REPORT.
int efs_expand_to_buffer(const EFS_OPTIONS *options, const char *spec, char *buffer, int length);

// Writes the file spec that finds an input file as written, below
// $variable (or default_directory), plain or scrambled ("_e"); returns its
// length or -1 when the buffer is too small.
int RXI_file_expand_alternatives(const char *path, const char *variable,
                                 const char *default_directory, const char *label, int length,
                                 char *buffer);

// ---------------------------------------------------------------------------
// Path names: "/" and "\" both separate. Each copies its result into buffer
// (when not null) of length bytes (negative: unbounded), gives the result's
// length through result_length (when not null), and returns 0, or -1 with
// the buffer untouched when the result and its NUL do not fit.
// ---------------------------------------------------------------------------

int R_path_dir_name(const char *path, int length, char *buffer, int *result_length);
int R_path_dir_prefix(const char *path, int length, char *buffer, int *result_length);
int R_path_last_component(const char *path, int length, char *buffer, int *result_length);
int R_path_extension(const char *path, int length, char *buffer, int *result_length);
int R_path_base_name(const char *path, int length, char *buffer, int *result_length);
// The directory part with its separator, empty for a bare name, so that
// directory + last component gives the path back.
int R_path_split(const char *path, int length, char *buffer, int *result_length);

// ---------------------------------------------------------------------------
// Command lines
// ---------------------------------------------------------------------------

enum { RI_PRS_OPT_DASH_ARG0 = 1 };  // argv[0] is "--"

// Splits text into words (white space separates, '...' and "..." quote).
// argv and storage are heap blocks for R_free; when storage is null, the
// words live in the argv block itself and R_free(argv) releases both.
int RI_prs_parse_into_args(const char *text, int options, int *argc, char ***argv,
                           char **storage);
// RI_prs_parse_into_args with RI_PRS_OPT_DASH_ARG0; R_free(argv) releases all.
int RI_prs_parse_command_line(const char *text, int *argc, char ***argv);

int RX_sys_set_start_args(void *instance, void *previous, const char *command_line, int show);
int RX_sys_inq_start_args(void **instance, void **previous, const char **command_line, int *show);
