/*
 * Checks which messages are printed, where they go and with what prefix, and then the comparison
 * that ignores letter case. Verbosity, flags, prefix, last message and highest severity are state
 * shared by the whole process. MsgEnv therefore sets the two variables and resets that state
 * around each message test, and must be built before the first message call. The tables feed one
 * loop each, with output captured and compared in full.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "krv_testing.h"
#include "plat_public.h"
#include "r_public.h"

namespace {

// Sets the two message variables for one test and restores a fresh state.
struct MsgEnv {
  // A null argument unsets its variable. The reset has to come after both are set, since the
  // settings are read at the next inquiry or print, not here; that is why a warning about a bad
  // value lands in a capture opened after this constructor.
  MsgEnv(const char *verbosity, const char *flags) {
    PLAT_env_set("R_ENV_MSG_VERBOSITY", verbosity);
    PLAT_env_set("R_ENV_MSG_FLAGS", flags);
    RI_msg_reset();
  }
  ~MsgEnv() {
    PLAT_env_set("R_ENV_MSG_VERBOSITY", nullptr);
    PLAT_env_set("R_ENV_MSG_FLAGS", nullptr);
    RI_msg_reset();
  }
};

struct SettingCase {
  const char *verbosity;  // null: unset
  const char *flags;
  int want_verbosity;
  int want_flags;
  const char *want_err;  // printed while reading the settings
};

// Names match in either case, with or without a leading R_MSG_SEV_, MSG_SEV_ or SEV_, and likewise
// for flags: "msg_sev_info_brief" is read as INFO_BRIEF and gives 3. An unset variable and an
// empty one differ: unset gives verbosity 2 and flags 0, empty gives 1 and 2. An unknown text, or
// two flags joined by a bar, is reported and leaves the unset value in force.
const SettingCase kSettingCases[] = {
    {nullptr, nullptr, 2, 0, ""},
    {"", "", 1, 2, ""},
    {"sev_warning", "force", 4, 4, ""},
    {"R_MSG_SEV_ERROR", "R_MSG_FLAG_SUPPRESS_PREFIX", 5, 2, ""},
    {"msg_sev_info_brief", "Flag_Suppress_Introduction", 3, 1, ""},
    {"Detail", "NONE", 1, 0, ""},
    {"fatal", "SUPPRESS_INTRO", 6, 1, ""},
    {"LOUD", nullptr, 2, 0, "Unrecognized value for environment variable: R_ENV_MSG_VERBOSITY = LOUD\n"},
    {nullptr, "FORCE|SUPPRESS_PREFIX", 2, 0,
     "Unrecognized value for environment variable: R_ENV_MSG_FLAGS = FORCE|SUPPRESS_PREFIX\n"},
    // Only one prefix comes off.
    {"SEV_SEV_INFO", nullptr, 2, 0,
     "Unrecognized value for environment variable: R_ENV_MSG_VERBOSITY = SEV_SEV_INFO\n"},
};

}  // namespace

TEST(RMsg, SettingsFromEnvironment) {
  for (const SettingCase &c : kSettingCases) {
    SCOPED_TRACE(std::string(c.verbosity ? c.verbosity : "(unset)") + " / " +
                 (c.flags ? c.flags : "(unset)"));
    MsgEnv env(c.verbosity, c.flags);
    // Both start at -1, which no row expects, so an inquiry that stores nothing is noticed.
    int v = -1, f = -1;
    krv_test::CaptureStreams cap;
    R_msg_inq_verbosity(&v);
    R_msg_inq_flags(&f);
    cap.Stop();
    EXPECT_EQ(v, c.want_verbosity);
    EXPECT_EQ(f, c.want_flags);
    EXPECT_EQ(cap.Err(), c.want_err);
    EXPECT_EQ(cap.Out(), "");
  }
}

struct PrintCase {
  const char *verbosity;
  const char *env_flags;
  int severity;
  int call_flags;
  bool to_stdout;
  const char *want_out;
  const char *want_err;
  int want_return;
};

// The return value counts the characters written, prefix included: "Varnel: " and "hello 7\n" are
// 8 each, so 16 with the prefix, 8 without and 0 when filtered. A message prints when its severity
// is at least the verbosity, equality included, or when the force flag comes from the variable or
// from the call.
const PrintCase kPrintCases[] = {
    {nullptr, nullptr, R_MSG_SEV_INFO, 0, false, "", "Varnel: hello 7\n", 16},
    {nullptr, nullptr, R_MSG_SEV_DETAIL, 0, false, "", "", 0},
    {nullptr, "FORCE", R_MSG_SEV_DETAIL, 0, false, "", "Varnel: hello 7\n", 16},
    {nullptr, nullptr, R_MSG_SEV_DETAIL, R_MSG_FLAG_FORCE, true, "Varnel: hello 7\n", "", 16},
    {nullptr, nullptr, R_MSG_SEV_ERROR, R_MSG_FLAG_SUPPRESS_PREFIX, true, "hello 7\n", "", 8},
    {nullptr, "SUPPRESS_PREFIX", R_MSG_SEV_WARNING, 0, false, "", "hello 7\n", 8},
    {"warning", nullptr, R_MSG_SEV_INFO_BRIEF, 0, true, "", "", 0},
    {"warning", nullptr, R_MSG_SEV_WARNING, 0, true, "Varnel: hello 7\n", "", 16},
    {"none", nullptr, R_MSG_SEV_NONE, 0, true, "Varnel: hello 7\n", "", 16},
};

TEST(RMsg, VerbosityAndFlagsDecideWhatPrints) {
  for (size_t i = 0; i < sizeof kPrintCases / sizeof kPrintCases[0]; i++) {
    const PrintCase &c = kPrintCases[i];
    SCOPED_TRACE(i);
    MsgEnv env(c.verbosity, c.env_flags);
    krv_test::CaptureStreams cap;
    // A null stream stands for standard error, so rows with to_stdout false expect their text in
    // want_err.
    int n = R_msg_print_flags(c.to_stdout ? stdout : nullptr, c.severity, 42, c.call_flags,
                              "hello %d\n", 7);
    cap.Stop();
    EXPECT_EQ(cap.Out(), c.want_out);
    EXPECT_EQ(cap.Err(), c.want_err);
    EXPECT_EQ(n, c.want_return);
    int sev = -1, code = -1;
    R_msg_inq_last(&sev, &code);
    EXPECT_EQ(sev, c.severity);  // remembered even when filtered
    EXPECT_EQ(code, 42);
  }
}

TEST(RMsg, ErrorStreamFlushesStdoutFirst) {
  MsgEnv env(nullptr, nullptr);
  // Both descriptors into one file: the order there is the order of the
  // writes, and stdout holds "one " in its buffer until something flushes it.
  krv_test::CaptureStreams cap(true, false);
  // Descriptor 2 is kept aside while it shares the captured file with descriptor 1, and put back
  // before the check so that a failure report reaches the real error stream.
  int saved = dup(2);
  dup2(1, 2);
  fputs("one ", stdout);
  // Without a flush of stdout inside this call, "one " would still be in the buffer and the file
  // would read "Varnel: two one three".
  R_msg_print(nullptr, R_MSG_SEV_ERROR, 0, "two ");
  fputs("three", stdout);
  fflush(stdout);
  dup2(saved, 2);
  close(saved);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "one Varnel: two three");
}

TEST(RMsg, ContinuationHasNoPrefixAndHighestIsKept) {
  MsgEnv env(nullptr, nullptr);
  krv_test::CaptureStreams cap;
  R_msg_print(nullptr, R_MSG_SEV_ERROR, 3, "a=%s", "x");
  // The continuation finishes the line begun above, so both calls together give one line with one
  // prefix.
  R_msg_print_cont(nullptr, R_MSG_SEV_ERROR, 3, " b=%d\n", 2);
  R_msg_print(stdout, R_MSG_SEV_INFO, 4, "done\n");
  cap.Stop();
  EXPECT_EQ(cap.Err(), "Varnel: a=x b=2\n");
  EXPECT_EQ(cap.Out(), "Varnel: done\n");
  int highest = 0;
  // The later info message must not lower the recorded severity, which starts afresh with each
  // MsgEnv.
  R_msg_inq_highest(&highest);
  EXPECT_EQ(highest, R_MSG_SEV_ERROR);
}

TEST(RMsg, PrefixCanBeChangedAndRestored) {
  MsgEnv env(nullptr, nullptr);
  EXPECT_STREQ(R_msg_inq_prefix(), "Varnel: ");
  R_msg_set_prefix("Game: ");
  EXPECT_STREQ(R_msg_inq_prefix(), "Game: ");
  // Null brings back the default prefix rather than an empty one.
  R_msg_set_prefix(nullptr);
  EXPECT_STREQ(R_msg_inq_prefix(), "Varnel: ");
  R_msg_set_verbosity(R_MSG_SEV_FATAL);
  int v = 0;
  R_msg_inq_verbosity(&v);
  EXPECT_EQ(v, R_MSG_SEV_FATAL);
}

struct NocaseCase {
  const char *a, *b;
  size_t n;  // SIZE_MAX: the whole-string form
  int want;
};

// Results are exactly -1, 0 or 1, not a byte difference. A text that is the start of the other
// sorts first, and null equals empty. With a count only that many characters matter: "FOG_state"
// and "fog_STATE_X" agree in their first 9 and give 0, and a count of 0 makes even "abc" and "xyz"
// equal.
const NocaseCase kNocaseCases[] = {
    {"Default", "default", SIZE_MAX, 0},
    {"abc", "abd", SIZE_MAX, -1},
    {"ABD", "abc", SIZE_MAX, 1},
    {"ab", "abc", SIZE_MAX, -1},
    {"abc", "ab", SIZE_MAX, 1},
    {"", "", SIZE_MAX, 0},
    {nullptr, "", SIZE_MAX, 0},
    {"[", "a", SIZE_MAX, -1},  // '[' sorts after 'A' but before 'a': letters fold down
    {"\xe9", "a", SIZE_MAX, 1},  // bytes above 127 compare unsigned
    {"FOG_state", "fog_STATE_X", 9, 0},
    {"FOGx", "fogy", 4, -1},
    {"abc", "xyz", 0, 0},
};

TEST(RStr, EqualNocase) {
  for (const NocaseCase &c : kNocaseCases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b);
    if (c.n == SIZE_MAX) {
      EXPECT_EQ(R_str_equal_nocase(c.a, c.b), c.want);
    } else {
      EXPECT_EQ(R_str_equal_nocase_n(c.a, c.b, c.n), c.want);
    }
  }
}
