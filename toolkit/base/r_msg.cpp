// The message function every toolkit diagnostic goes through: severity
// filtering by the verbosity from the environment, a prefix, and flushing
// so that stdout and stderr interleave in call order.

#include <cstring>

#include "plat_public.h"
#include "r_local.h"

namespace {

// The tables of these entries end with a null name, which is where the lookup loop stops, so new
// entries go before that one.
struct RI_NAME_VALUE {
  const char *name;
  int value;
};

const RI_NAME_VALUE ri_severity_names[] = {
    {"NONE", R_MSG_SEV_NONE},          {"DETAIL", R_MSG_SEV_DETAIL},
    {"INFO_DETAIL", R_MSG_SEV_INFO_DETAIL}, {"INFO", R_MSG_SEV_INFO},
    {"INFO_BRIEF", R_MSG_SEV_INFO_BRIEF}, {"WARNING", R_MSG_SEV_WARNING},
    {"ERROR", R_MSG_SEV_ERROR},        {"FATAL", R_MSG_SEV_FATAL},
    {nullptr, 0},
};
// At most one prefix is stripped, so "R_MSG_SEV_ERROR", "SEV_ERROR" and plain "ERROR" all reach
// the table as "ERROR".
const char *const ri_severity_prefixes[] = {"R_MSG_SEV_", "MSG_SEV_", "SEV_", nullptr};

// The text must match one whole name, so a setting selects a single entry; several flags joined in
// one value count as unrecognized.
const RI_NAME_VALUE ri_flag_names[] = {
    {"NONE", R_MSG_FLAG_NONE},
    {"SUPPRESS_INTRO", R_MSG_FLAG_SUPPRESS_INTRO},
    {"SUPPRESS_INTRODUCTION", R_MSG_FLAG_SUPPRESS_INTRO},
    {"SUPPRESS_PREFIX", R_MSG_FLAG_SUPPRESS_PREFIX},
    {"FORCE", R_MSG_FLAG_FORCE},
    {nullptr, 0},
};
const char *const ri_flag_prefixes[] = {"R_MSG_FLAG_", "MSG_FLAG_", "FLAG_", nullptr};

// One environment setting: its variable, names, prefixes and the values for
// unset, empty and unrecognized text.
struct RI_MSG_SETTING {
  const char *variable;
  const RI_NAME_VALUE *names;
  const char *const *prefixes;
  int if_unset;
  int if_empty;
  int if_invalid;
};

// A variable that is set but empty lowers the threshold to DETAIL (1), while an unset or
// unrecognized one leaves it at INFO (2).
const RI_MSG_SETTING ri_verbosity_setting = {"R_ENV_MSG_VERBOSITY", ri_severity_names,
                                             ri_severity_prefixes, R_MSG_SEV_INFO,
                                             R_MSG_SEV_DETAIL, R_MSG_SEV_INFO};
const RI_MSG_SETTING ri_flags_setting = {"R_ENV_MSG_FLAGS", ri_flag_names, ri_flag_prefixes,
                                         R_MSG_FLAG_NONE, R_MSG_FLAG_SUPPRESS_PREFIX,
                                         R_MSG_FLAG_NONE};

// Includes the NUL: snprintf cuts a longer prefix to 255 characters.
constexpr int RI_PREFIX_MAX = 256;
const char RI_DEFAULT_PREFIX[] = "Varnel: ";

struct RI_MSG_STATE {
  bool initialised;
  bool prefix_set;
  char prefix[RI_PREFIX_MAX];
  int verbosity;
  int env_flags;
  int last_severity;
  int last_code;
  int highest_severity;
};

// Static storage starts zeroed, so initialised is false until the first message function runs
// ri_msg_init.
RI_MSG_STATE ri_msg;

int ri_msg_read_setting(const RI_MSG_SETTING *s) {
  const char *text = PLAT_env_get(s->variable);
  if (!text) return s->if_unset;
  if (!*text) return s->if_empty;
  const char *name = text;
  for (const char *const *p = s->prefixes; *p; p++) {
    size_t n = strlen(*p);
    // Despite the name, the comparison gives 0 for equal text, as strcmp does.
    if (R_str_equal_nocase_n(name, *p, n) == 0) {
      name += n;
      break;
    }
  }
  for (const RI_NAME_VALUE *e = s->names; e->name; e++) {
    if (R_str_equal_nocase(name, e->name) == 0) return e->value;
  }
  // Written straight to stderr because the message state is still being filled in at this point.
  fflush(stdout);
  fprintf(stderr, "Unrecognized value for environment variable: %s = %s\n", s->variable, text);
  fflush(stderr);
  return s->if_invalid;
}

void ri_msg_init() {
  if (ri_msg.initialised) return;
  ri_msg.initialised = true;
  if (!ri_msg.prefix_set) {
    snprintf(ri_msg.prefix, sizeof ri_msg.prefix, "%s", RI_DEFAULT_PREFIX);
  }
  ri_msg.verbosity = ri_msg_read_setting(&ri_verbosity_setting);
  ri_msg.env_flags = ri_msg_read_setting(&ri_flags_setting);
  ri_msg.last_severity = 0;
  ri_msg.last_code = 0;
  ri_msg.highest_severity = 0;
}

}  // namespace

// Also discards a verbosity or prefix set by a call; the next message function fills in the
// defaults and environment values again.
void RI_msg_reset() { ri_msg = RI_MSG_STATE{}; }

int R_msg_vprint(FILE *stream, int severity, int code, int flags, const char *format,
                 va_list args) {
  ri_msg_init();
  // Recorded before the filter, so suppressed messages also count for the last and highest
  // severity.
  ri_msg.last_severity = severity;
  ri_msg.last_code = code;
  if (severity > ri_msg.highest_severity) ri_msg.highest_severity = severity;

  // Flags from the environment can only add to those of the call, never clear them.
  int all_flags = flags | ri_msg.env_flags;
  // With verbosity 2, severity 1 returns 0 here and severity 2 prints.
  if (severity < ri_msg.verbosity && !(all_flags & R_MSG_FLAG_FORCE)) return 0;

  if (!stream) stream = stderr;
  if (stream == stderr) fflush(stdout);

  int written = 0;
  if (!(all_flags & R_MSG_FLAG_SUPPRESS_PREFIX)) {
    int n = fputs(ri_msg.prefix, stream);
    if (n < 0) return n;
    written += (int)strlen(ri_msg.prefix);
  }
  // A null format prints the prefix alone, or nothing when that is suppressed.
  if (format) {
    int n = vfprintf(stream, format, args);
    if (n < 0) return n;
    written += n;
  }
  if (fflush(stream) != 0) return -1;
  return written;
}

int R_msg_print(FILE *stream, int severity, int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = R_msg_vprint(stream, severity, code, 0, format, args);
  va_end(args);
  return n;
}

// Each piece is filtered and recorded by its own severity, so pass that of the first piece to have
// them print or vanish together.
int R_msg_print_cont(FILE *stream, int severity, int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = R_msg_vprint(stream, severity, code, R_MSG_FLAG_SUPPRESS_PREFIX, format, args);
  va_end(args);
  return n;
}

int R_msg_print_flags(FILE *stream, int severity, int code, int flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = R_msg_vprint(stream, severity, code, flags, format, args);
  va_end(args);
  return n;
}

int R_msg_set_verbosity(int value) {
  // Initialising first matters: otherwise the first message would read the environment and
  // overwrite the value set here.
  ri_msg_init();
  ri_msg.verbosity = value;
  return 0;
}

int R_msg_inq_verbosity(int *value) {
  ri_msg_init();
  if (value) *value = ri_msg.verbosity;
  return 0;
}

int R_msg_inq_flags(int *flags) {
  ri_msg_init();
  if (flags) *flags = ri_msg.env_flags;
  return 0;
}

// Points into the shared state, so the text changes with the next R_msg_set_prefix or
// RI_msg_reset.
const char *R_msg_inq_prefix() {
  ri_msg_init();
  return ri_msg.prefix;
}

int R_msg_set_prefix(const char *prefix) {
  ri_msg_init();
  snprintf(ri_msg.prefix, sizeof ri_msg.prefix, "%s", prefix ? prefix : RI_DEFAULT_PREFIX);
  ri_msg.prefix_set = prefix != nullptr;
  return 0;
}

int R_msg_inq_last(int *severity, int *code) {
  ri_msg_init();
  if (severity) *severity = ri_msg.last_severity;
  if (code) *code = ri_msg.last_code;
  return 0;
}

// Starts at 0 and only rises until RI_msg_reset.
int R_msg_inq_highest(int *severity) {
  ri_msg_init();
  if (severity) *severity = ri_msg.highest_severity;
  return 0;
}
