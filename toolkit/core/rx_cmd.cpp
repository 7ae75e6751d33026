// Running command strings: splitting into commands, expansion of "$"
// references, dispatch through the command table, and the commands that
// need nothing beyond the interpreter.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r_public.h"
#include "rx_cmd_local.h"
#include "rx_imp_local.h"

namespace {

// Runs a string of commands one at a time: each is cut out at a ";", stripped of comments, has its
// "$" references replaced, and goes to a handler found by its first word. Handlers take their
// arguments from a shared cursor, and whatever they leave unread is reported as garbage. Handlers
// don't stop a run themselves; they set flags in one shared state, which the loops over strings
// and files test after each command. Entering and leaving must pair up, because the nesting depth
// decides when an abort is forgotten.
struct RXP_CmdState {
  // From 1 on, the lines of command files are echoed as read; from 2 on, each command is also
  // printed after expansion.
  int verify;
  int abort;
  int abort_to_top;
  int end_of_file;
  // Borrowed from process_file, which frees the name only after the previous pointer has been put
  // back.
  const char *current_file;
  int depth;  // nesting of command strings and files
};

RXP_CmdState rxp_cmd;
RXI_CmdExitFn rxp_exit_fn = exit;

// A growable text buffer.
struct RXP_Text {
  // Null until the first character is added; capacity includes the terminating zero.
  char *data;
  size_t length;
  size_t capacity;
};

void rxp_text_add(RXP_Text *t, char c) {
  // Room is needed for the new character and the zero after it: with capacity 1024, the buffer
  // grows once length reaches 1023.
  if (t->length + 1 >= t->capacity) {
    t->capacity += 1024;
    t->data = static_cast<char *>(R_realloc(t->data, t->capacity));
  }
  t->data[t->length++] = c;
  t->data[t->length] = '\0';
}

// A fixed set, unlike isspace, which follows the locale and must not be given a negative char.
bool rxp_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Serves both "$" expansion and "if defined". The name "0" yields an empty text when no file is
// running, not null, so "if defined 0" holds everywhere.
const char *rxp_lookup(const char *name, void *) {
  if (strcmp(name, "0") == 0) return rxp_cmd.current_file ? rxp_cmd.current_file : "";
  return getenv(name);
}

// Blanks folded, comments removed, cut at "#" or ";", then every "$"
// reference replaced. Returns a heap string, or null when a reference
// failed.
char *rxp_expand(const char *command) {
  RXP_Text t{};
  // Forces an allocation, so that an empty command gives an empty string; null is kept for a
  // failed expansion.
  rxp_text_add(&t, '\0');
  t.length = 0;
  const char *p = command;
  while (*p && rxp_space(*p)) p++;
  bool blank = false;
  while (*p && *p != '#' && *p != ';') {
    if (p[0] == '/' && p[1] == '*') {
      const char *end = strstr(p + 2, "*/");
      p = end ? end + 2 : p + strlen(p);
      continue;
    }
    if (rxp_space(*p)) {
      blank = true;
      p++;
      continue;
    }
    // A run of blanks is written only when another character follows, which turns "echo   a  "
    // into "echo a" without a trailing blank.
    if (blank) rxp_text_add(&t, ' ');
    blank = false;
    rxp_text_add(&t, *p++);
  }
  // Without a "$" the working buffer itself is the result; the caller releases it with R_free in
  // either case.
  if (!strchr(t.data, '$')) return t.data;
  EFS_OPTIONS opt{EFS_OPT_REPORT | EFS_OPT_LOOKUP_CALLBACK, rxp_lookup, nullptr, nullptr};
  char *out = nullptr;
  int rc = efs_expand_path(&opt, t.data, &out);
  R_free(t.data);
  if (rc < 0) {
    R_free(out);
    return nullptr;
  }
  return out;
}

// No-argument commands act only when nothing follows; otherwise the
// dispatcher reports the garbage.
int rxp_cmd_abort(void *ctx, const char *, int) {
  if (cms_more_args(static_cast<CMS_Cursor *>(ctx))) return 0;
  RXI_cmd_set_abort(1);
  return 0;
}

int rxp_cmd_end(void *ctx, const char *, int) {
  if (cms_more_args(static_cast<CMS_Cursor *>(ctx))) return 0;
  // Ends only the innermost file: process_file clears the flag when it stops, so the file that
  // sourced it goes on.
  RXI_cmd_set_end_of_file();
  return 0;
}

int rxp_cmd_quit(void *ctx, const char *, int) {
  if (cms_more_args(static_cast<CMS_Cursor *>(ctx))) return 0;
  // Flushed here because a replaced exit function need not flush the streams as exit does.
  fflush(stdout);
  fflush(stderr);
  rxp_exit_fn(0);
  // Only a replaced exit function returns: stop everything as an abort does.
  RXI_cmd_set_abort(1);
  return 0;
}

int rxp_cmd_echo(void *ctx, const char *, int) {
  const char *rest = cms_rest(static_cast<CMS_Cursor *>(ctx));
  size_t n = strlen(rest);
  while (n > 0 && rxp_space(rest[n - 1])) n--;
  fprintf(stdout, "%.*s\n", int(n), rest);
  return 0;
}

int rxp_cmd_version(void *ctx, const char *, int) {
  char *word = cms_next_arg(static_cast<CMS_Cursor *>(ctx));
  fprintf(stdout, "version: arg = %s\n", word ? word : "");
  return 0;
}

// The name is the leading run of letters, digits and underscores. It is not cut off in the word,
// so its length n is passed along. With no value at all the variable is set to an empty text.
int rxp_cmd_define(void *ctx, const char *, int) {
  CMS_Cursor *c = static_cast<CMS_Cursor *>(ctx);
  char *word = cms_next_arg(c);
  int n = 0;
  while (word && (isalnum(static_cast<unsigned char>(word[n])) || word[n] == '_')) n++;
  if (n == 0) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "not enough parameters\n");
    return -1;
  }
  // define NAME=value is taken as define NAME value.
  char *value = nullptr;
  const char *after = word + n;
  while (rxp_space(*after)) after++;
  if (*after == '=') {
    value = const_cast<char *>(after + 1);
    while (rxp_space(*value)) value++;
  } else {
    value = cms_next_arg(c);
  }
  value = cms_unquote(value);
  return R_sys_setenv_n(n, word, -1, value ? value : "") == 0 ? 0 : -1;
}

int rxp_cmd_undefine(void *ctx, const char *, int) {
  char *name = cms_next_arg(static_cast<CMS_Cursor *>(ctx));
  if (!name) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "not enough parameters\n");
    return -1;
  }
  RXI_env_remove(name, 0, 1);
  return 0;
}

int rxp_show_defines(void *ctx, const char *, int) {
  char *pattern = cms_next_arg(static_cast<CMS_Cursor *>(ctx));
  RXI_env_list(pattern);
  return 0;
}

int rxp_show_import(void *ctx, const char *command, int) {
  return RXI_imp_show(static_cast<CMS_Cursor *>(ctx), command);
}

// The lookup gets no row count, so the null row has to stay last. Handlers go on reading from the
// same cursor, just after the word matched here.
const RX_CMS_KEYWORD rxp_show_table[] = {
    {"defines", rxp_show_defines, 0},
    {"setenvs", rxp_show_defines, 0},
    {"import", rxp_show_import, 0},
    {"mglink", rxp_show_import, 0},
    {nullptr, nullptr, 0},
};

int rxp_cmd_show(void *ctx, const char *command, int) {
  CMS_Cursor *c = static_cast<CMS_Cursor *>(ctx);
  char *word = cms_next_arg(c);
  if (!word) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "not enough parameters\n");
    return -1;
  }
  const RX_CMS_KEYWORD *row = cms_keyword_find(word, rxp_show_table, nullptr);
  if (!row) {
    RXI_cmd_unrecognized(word, command);
    return -1;
  }
  return row->handler(c, command, 1);
}

// The rows carry no handler: rxp_cmd_set takes a match to mean verify, so a second keyword here
// also needs a branch there.
const RX_CMS_KEYWORD rxp_set_table[] = {
    {"verify", nullptr, CMS_FLAG_NO_FORM},
    {nullptr, nullptr, 0},
};

// Always returns -1, so callers can return it directly. A value given as a separate word is shown
// joined: "set verify x" reports "verify=x".
int rxp_set_syntax(const char *word, const char *value, const char *command) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "cmd_cmx_set: syntax error in \"%s", word);
  if (value) R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "=%s", value);
  R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "\" for command \"%s\"\n", command);
  return -1;
}

// "set verify" gives level 1, "set verify=2" and "set verify 2" give 2, and a value that is no
// number leaves the level as it was.
int rxp_cmd_set(void *ctx, const char *command, int) {
  CMS_Cursor *c = static_cast<CMS_Cursor *>(ctx);
  char *word = cms_next_arg(c);
  if (!word) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "not enough parameters\n");
    return -1;
  }
  char *end = nullptr, *value = nullptr;
  cms_split_value(word, &end, &value);
  int positive = 1;
  const RX_CMS_KEYWORD *row = cms_keyword_find(word, rxp_set_table, &positive);
  if (!row) {
    RXI_cmd_unrecognized(word, command);
    return -1;
  }
  if (!positive) {
    // Only a value joined by "=" is refused here. In "set noverify 2" the level drops to 0 first,
    // and then the dispatcher reports the 2 as garbage.
    if (value) return rxp_set_syntax(word, value, command);
    RXI_cmd_set_verify(0);
    return 0;
  }
  // The level may follow as verify=n or as the next word.
  if (!value && cms_more_args(c)) value = cms_next_arg(c);
  int level = 1;
  if (value && cms_parse_int(value, &level) != 0) return rxp_set_syntax(word, value, command);
  RXI_cmd_set_verify(level);
  return 0;
}

int rxp_cmd_help(void *ctx, const char *, int) {
  if (cms_more_args(static_cast<CMS_Cursor *>(ctx))) return 0;
  fputs(
      "Top level commands:\n"
      "    @file                   run the commands of a file\n"
      "    abort                   stop processing back to the top level\n"
      "    continue, end, exit     end of the current file\n"
      "    define name string      define an environment string (also def, setenv)\n"
      "    echo text               print the text\n"
      "    help                    print this text\n"
      "    if [not|!] [!]defined name command\n"
      "    if [not|!] [!]exists file command\n"
      "                            run the command when the condition holds\n"
      "    import keyword=value ...\n"
      "                            queue a data import request (also mglink)\n"
      "    init                    run $RXS_CMD_FILE_PRE, $RX_CMD_FILE and $RXS_CMD_FILE_POST\n"
      "    quit                    end the program\n"
      "    set [no]verify [n]      echo commands as they run\n"
      "    show defines [pattern]  list environment strings (also setenvs)\n"
      "    show import [name=..] [file=..]\n"
      "                            list queued import requests (also mglink)\n"
      "    source file             run the commands of a file\n"
      "    undefine name           remove an environment string (also unsetenv)\n"
      "    unimport [name=..] [file=..]\n"
      "                            remove queued import requests (also unmglink)\n"
      "    version [word]          print the version argument\n"
      "Import keywords (value: default):\n"
      "    file=spec (required)  name=text  geometry_name=text (also surface)\n"
      "    attitude=(p,r,h): (0,0,0) degrees  position=(x,y,z): (0,0,0)\n"
      "    scale=(x,y,z): (1,1,1) (also scaling)  drawing_order=n: 100 (also sort_class)\n"
      "    alpha_method=unset|none|af|bf|af_bf|msalpha|af_msalpha: unset\n"
      "    alpha_threshold=f: -1 (inherit)  structure_depth=n: -1\n"
      "    [no]structure (also cull_by_group), [no]geometry (also surface_description),\n"
      "    [no]auto_hierarchy, [no]color, ignore_color, [no]lighting, [no]mtl_retain,\n"
      "    purge, report_ids, report_mask, [no]shading, [no]texture, [no]tmesh,\n"
      "    [no]verbose, [no]origin_offset_state, retain_comments, smooth_line,\n"
      "    smooth_point, smooth_polygon, ignore_texture, [no]geo_separate, retain_gfx,\n"
      "    spatial_logic_state, spatial_logic_file=spec, [no]hlhsr\n"
      "    on/off values: on, off, on_always, off_always, unspecified\n"
      "Substitutions:\n"
      "    $0                      the current input file\n"
      "    $name, ${name}, $(name) a define string or environment variable\n"
      "Comments:\n"
      "    lines starting with \"#\"; embedded comments between \"/*\" and \"*/\"\n",
      stdout);
  return 0;
}

// The handlers stay null because rxp_cmd_if tests the condition itself; the last column tells it
// which one, 0 for defined and 1 for exists.
const RX_CMS_KEYWORD rxp_if_table[] = {
    {"defined", nullptr, 0},
    {"exists", nullptr, 1},
    {nullptr, nullptr, 0},
};

int rxp_not_enough() {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "not enough parameters\n");
  return -1;
}

// Tests one condition and passes the rest of the command back to the dispatcher, so an "if" may
// follow another "if". The string was split at ";" beforehand: in "if defined A echo x; echo y"
// the second echo runs either way.
int rxp_cmd_if(void *ctx, const char *command, int) {
  CMS_Cursor *c = static_cast<CMS_Cursor *>(ctx);
  char *word = cms_next_arg(c);
  if (!word) return rxp_not_enough();
  bool negate = false;
  if (R_str_equal_nocase(word, "not") == 0 || strcmp(word, "!") == 0) {
    negate = true;
    word = cms_next_arg(c);
    if (!word) return rxp_not_enough();
  }
  if (*word == '!') {
    // Toggles instead of setting, so "not !defined A" is the same as "defined A".
    negate = !negate;
    word++;
  }
  const RX_CMS_KEYWORD *row = cms_keyword_find(word, rxp_if_table, nullptr);
  if (!row) {
    RXI_cmd_unrecognized(word, command);
    return -1;
  }
  char *name = cms_next_arg(c);
  if (!name) return rxp_not_enough();
  bool holds = false;
  if (row->flags == 0) {
    holds = rxp_lookup(name, nullptr) != nullptr;
  } else {
    EFS_OPTIONS opt{EFS_OPT_REPORT, nullptr, nullptr, nullptr};
    char *path = nullptr;
    if (efs_expand_path(&opt, name, &path) >= 0 && path) {
      FILE *f = fopen(path, "r");
      if (f) {
        holds = true;
        fclose(f);
      } else {
        // Any other failure, such as a refused permission, still means that something is there, so
        // the condition holds.
        holds = errno != ENOENT;
      }
    }
    R_free(path);
  }
  const char *rest = cms_rest(c);
  // Checked before the condition is used, so a missing command is an error even when it would not
  // have run.
  if (!*rest) return rxp_not_enough();
  // Equal values mean the condition is not met: a variable that is set gives holds true, which
  // runs the command without "not" and skips it with "not".
  if (holds == negate) return 0;
  return RXI_cmd_dispatch(rest, command);
}

int rxp_cmd_source(void *ctx, const char *command, int) {
  char *file = cms_next_arg(static_cast<CMS_Cursor *>(ctx));
  if (!file || !*cms_unquote(file)) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "cms_source:  null file name illegal:\n    \"%s\"\n",
                command);
    return -1;
  }
  return process_file(file, 0) < 0 ? -1 : 0;
}

int rxp_cmd_init(void *ctx, const char *, int) {
  if (cms_more_args(static_cast<CMS_Cursor *>(ctx))) return 0;
  return RXI_cmd_init_files();
}

int rxp_cmd_import(void *ctx, const char *command, int) {
  return cms_import_major(static_cast<CMS_Cursor *>(ctx), command);
}

int rxp_cmd_unimport(void *ctx, const char *command, int) {
  return RXI_imp_unimport(static_cast<CMS_Cursor *>(ctx), command);
}

// A handler returns 0 or -1 and must read all its arguments, since the dispatcher turns a 0 with
// words left over into an error. Aliases are simply further rows with the same handler.
const RX_CMS_KEYWORD rxp_command_table[] = {
    {"@", rxp_cmd_source, 0},
    {"abort", rxp_cmd_abort, 0},
    {"continue", rxp_cmd_end, 0},
    {"def", rxp_cmd_define, 0},
    {"define", rxp_cmd_define, 0},
    {"echo", rxp_cmd_echo, 0},
    {"end", rxp_cmd_end, 0},
    {"exit", rxp_cmd_end, 0},
    {"help", rxp_cmd_help, 0},
    {"if", rxp_cmd_if, 0},
    {"import", rxp_cmd_import, 0},
    {"init", rxp_cmd_init, 0},
    {"mglink", rxp_cmd_import, 0},
    {"quit", rxp_cmd_quit, 0},
    {"set", rxp_cmd_set, 0},
    {"setenv", rxp_cmd_define, 0},
    {"show", rxp_cmd_show, 0},
    {"source", rxp_cmd_source, 0},
    {"undefine", rxp_cmd_undefine, 0},
    {"unimport", rxp_cmd_unimport, 0},
    {"unmglink", rxp_cmd_unimport, 0},
    {"unsetenv", rxp_cmd_undefine, 0},
    {"version", rxp_cmd_version, 0},
    {nullptr, nullptr, 0},
};

// Ends the outermost level: an abort does not outlive the run it stopped.
void rxp_leave() {
  // With "source f" run from outside, the string is depth 1, the file 2 and a line in it 3. An
  // abort in that line survives the drops to 2 and 1, stopping the file and the outer string, and
  // is cleared at 0.
  if (--rxp_cmd.depth == 0) rxp_cmd.abort = rxp_cmd.abort_to_top = 0;
}

}  // namespace

void RXI_cmd_unrecognized(const char *word, const char *command) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "unrecognized keyword");
  R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, " \"%s\"", word);
  R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, " in command \"%s\"\n", command);
}

// Runs a single command that is already expanded; whole serves only for messages and differs from
// command when an "if" passes on its tail. A blank command succeeds without doing anything.
int RXI_cmd_dispatch(const char *command, const char *whole) {
  CMS_Cursor cursor;
  cms_cursor_init(&cursor, command);
  char *word = cms_next_arg(&cursor);
  if (!word) {
    cms_cursor_free(&cursor);
    return 0;
  }
  int rc = 0;
  if (word[0] == '@') {
    // Accepts both "@file" and "@ file".
    char *file = word[1] ? word + 1 : cms_next_arg(&cursor);
    if (!file || !*cms_unquote(file)) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                  "cms_source:  null file name illegal:\n    \"%s\"\n", whole);
      rc = -1;
    } else {
      rc = process_file(file, 0) < 0 ? -1 : 0;
    }
  } else {
    const RX_CMS_KEYWORD *row = cms_keyword_find(word, rxp_command_table, nullptr);
    if (!row) {
      RXI_cmd_unrecognized(word, whole);
      rc = -1;
    } else {
      rc = row->handler(&cursor, whole, 1);
    }
  }
  // Skipped after a failure, so one mistake is not reported twice. By this point the command has
  // already acted, which is why the no-argument handlers look for leftovers themselves first.
  if (rc == 0 && cms_more_args(&cursor)) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "garbage at end of command\n");
    rc = -1;
  }
  cms_cursor_free(&cursor);
  return rc;
}

// A failed command does not stop the ones after it; it only makes the final result -1. Splitting
// comes before expansion, so a ";" or "#" inside a variable's value neither ends a command nor
// starts a comment.
int RX_cmd_execute(const char *text) {
  if (!text) return 0;
  rxp_cmd.depth++;
  // The whole string is run, whatever its length.
  size_t n = strlen(text);
  // A private copy, because each ";" found below is overwritten with a terminator.
  char *buffer = static_cast<char *>(R_malloc(n + 1));
  memcpy(buffer, text, n + 1);
  int result = 0;
  char *p = buffer;
  while (*p) {
    // Find the end of this command: a ";" outside comments; after a "#" the
    // rest of the text is one last command.
    char *q = p;
    bool last = false;
    while (*q) {
      if (q[0] == '/' && q[1] == '*') {
        char *end = strstr(q + 2, "*/");
        // Skips the whole comment, so a ";" inside it does not split; an unclosed comment reaches
        // to the end of the text.
        q = end ? end + 2 : q + strlen(q);
        continue;
      }
      if (*q == '#') {
        last = true;
        q += strlen(q);
        break;
      }
      if (*q == ';') break;
      q++;
    }
    char *next = q;
    if (*q == ';' && !last) {
      *q = '\0';
      next = q + 1;
    }
    char *expanded = rxp_expand(p);
    if (!expanded) {
      // A reference that fails costs only this command; the loop goes on to the next.
      result = -1;
    } else {
      if (rxp_cmd.verify >= 2) fprintf(stdout, "%s\n", expanded);
      if (RXI_cmd_dispatch(expanded, expanded) != 0) result = -1;
      R_free(expanded);
    }
    p = next;
    // Tested after each command, so a flag raised inside a sourced file or behind an "if" also
    // drops the remaining commands of this string.
    if (rxp_cmd.end_of_file || rxp_cmd.abort) break;
  }
  R_free(buffer);
  fflush(stderr);
  fflush(stdout);
  rxp_leave();
  return result;
}

const char *RXI_cmd_current_file() { return rxp_cmd.current_file; }
int RXI_cmd_inq_verify() { return rxp_cmd.verify; }
// The level is not tied to a file: one set inside a sourced file stays in force after that file
// ends.
void RXI_cmd_set_verify(int level) { rxp_cmd.verify = level; }

// A plain abort ends non-interactive files up to the nearest interactive one, which clears it and
// prompts again. With to_top that interactive file ends as well, and the abort flag stays set for
// its callers.
void RXI_cmd_set_abort(int to_top) {
  rxp_cmd.abort = 1;
  if (to_top) rxp_cmd.abort_to_top = 1;
}

void RXI_cmd_set_end_of_file() { rxp_cmd.end_of_file = 1; }

// Also zeroes the depth, so call it only while no string or file is running; otherwise the pending
// leave calls take the depth below 0 and it no longer reaches 0 when they finish. The exit
// function is kept.
void RXI_cmd_reset() { rxp_cmd = RXP_CmdState{}; }

// Null brings back the standard exit. A replacement may return, in which case "quit" carries on as
// an abort.
void RXI_cmd_set_exit_fn(RXI_CmdExitFn fn) { rxp_exit_fn = fn ? fn : exit; }

// File processing needs the interpreter's flags; these keep them in one place.
int RXI_cmd_enter_file(const char *name, const char **saved) {
  // Counting the file as a level keeps the depth above 0 between its lines, so an abort is still
  // set when process_file asks for the flags.
  rxp_cmd.depth++;
  *saved = rxp_cmd.current_file;
  // Only the pointer is kept, so the name must stay valid until RXI_cmd_leave_file.
  rxp_cmd.current_file = name;
  return 0;
}

// Must be called once for each RXI_cmd_enter_file, with the pointer that call saved, so that "$0"
// names the outer file again.
void RXI_cmd_leave_file(const char *saved) {
  rxp_cmd.current_file = saved;
  rxp_leave();
}

// Copies the flags without clearing them; a null pointer skips that flag.
int RXI_cmd_flags(int *abort, int *abort_to_top, int *end_of_file) {
  if (abort) *abort = rxp_cmd.abort;
  if (abort_to_top) *abort_to_top = rxp_cmd.abort_to_top;
  if (end_of_file) *end_of_file = rxp_cmd.end_of_file;
  return 0;
}

// The arguments choose which flags to clear and are not new values: (0, 1, 0) clears only
// abort_to_top and leaves the other two alone.
void RXI_cmd_clear_flags(int abort, int abort_to_top, int end_of_file) {
  if (abort) rxp_cmd.abort = 0;
  if (abort_to_top) rxp_cmd.abort_to_top = 0;
  if (end_of_file) rxp_cmd.end_of_file = 0;
}
