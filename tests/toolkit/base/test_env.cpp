/*
 * Sets, replaces, lists and removes environment variables through the toolkit calls and reads the
 * outcome back with PLAT_env_get. Texts go in either with a length or, with length -1, up to their
 * NUL. Where a call prints, its output is captured and compared, so the wording of the messages is
 * part of what is tested. Variables outlive the test that sets them, so each test removes its own
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "krv_testing.h"
#include "plat_public.h"
#include "r_public.h"

TEST(REnv, CountedTextsAreNeverReadPastTheirLength) {
  // Exactly-sized heap blocks without a NUL: reading one byte further
  // would be caught by the address sanitizer.
  char *name = static_cast<char *>(R_malloc(11));
  memcpy(name, "KRV_TEST_A", 10);
  // The X sits straight after the ten counted characters: a setter that took one too many would
  // create KRV_TEST_AX, and the lookup of KRV_TEST_A would fail.
  name[10] = 'X';
  char *value = static_cast<char *>(R_malloc(3));
  memcpy(value, "abc", 3);
  ASSERT_EQ(R_sys_setenv(10, name, 3, value), 0);
  EXPECT_STREQ(PLAT_env_get("KRV_TEST_A"), "abc");
  // The value block still holds "abc", so reading back "ab" shows that the count cuts the text and
  // that an existing variable is replaced.
  ASSERT_EQ(R_sys_setenv(10, name, 2, value), 0);
  EXPECT_STREQ(PLAT_env_get("KRV_TEST_A"), "ab");
  // A null value removes the variable; the lookup then gives null, not an empty text.
  ASSERT_EQ(R_sys_setenv(10, name, -1, nullptr), 0);
  EXPECT_EQ(PLAT_env_get("KRV_TEST_A"), nullptr);
  R_free(name);
  R_free(value);
}

TEST(REnv, SettersReportFailures) {
  std::string long_text(1024, 'v');
  struct Case {
    int name_length;
    const char *name;
    int value_length;
    const char *value;
    const char *err;
  };
  // A name of length 0 fails even though its pointer leads to a good name, because the count wins
  // over the text.
  const Case cases[] = {
      {1024, long_text.c_str(), 1, "x", "Varnel: R_sys_setenv: symbol name too long\n"},
      {-1, "KRV_TEST_B", 1024, long_text.c_str(), "Varnel: R_sys_setenv: symbol value too long\n"},
      {-1, "BAD=NAME", -1, "x", "Varnel: R_sys_setenv: SetEnvironmentVariable failed\n"},
      {0, "KRV_TEST_B", -1, "x", "Varnel: R_sys_setenv: SetEnvironmentVariable failed\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    krv_test::CaptureStreams cap;
    EXPECT_EQ(R_sys_setenv(c.name_length, c.name, c.value_length, c.value), -1);
    cap.Stop();
    EXPECT_EQ(cap.Err(), c.err);
  }
  // 1023 characters is the longest value a counted text may have.
  EXPECT_EQ(R_sys_setenv(-1, "KRV_TEST_B", 1023, long_text.c_str()), 0);
  EXPECT_EQ(strlen(PLAT_env_get("KRV_TEST_B")), 1023u);
  EXPECT_EQ(R_sys_setenv_value("KRV_TEST_B", "v2"), 0);
  EXPECT_STREQ(PLAT_env_get("KRV_TEST_B"), "v2");
  // Ten characters of the name and two of the value count, so this sets KRV_TEST_B to "v3" and
  // creates no KRV_TEST_B_LONGER.
  EXPECT_EQ(R_sys_setenv_n(10, "KRV_TEST_B_LONGER", 2, "v3xx"), 0);
  EXPECT_STREQ(PLAT_env_get("KRV_TEST_B"), "v3");
  EXPECT_EQ(R_sys_unsetenv("KRV_TEST_B"), 0);
  EXPECT_EQ(PLAT_env_get("KRV_TEST_B"), nullptr);
}

TEST(REnv, RemoveByPatternAndList) {
  R_sys_setenv_value("KRV_RM_ONE", "1");
  // An empty value still makes an existing variable: the removal below must count it to reach 2.
  R_sys_setenv_value("KRV_RM_TWO", "");
  // KRV_RMX lacks the second underscore, so KRV_RM_* must pass it by.
  R_sys_setenv_value("KRV_RMX", "3");
  R_sys_setenv_value("KRV_KEEP", "4");

  krv_test::CaptureStreams list_cap;
  EXPECT_EQ(RXI_env_list("KRV_RM_ONE"), 1);
  list_cap.Stop();
  // A plain name gives no line with a total; the pattern KRV_RMX* further down does.
  EXPECT_EQ(list_cap.Out(),
            "List of environment variables matching \"KRV_RM_ONE\":\n"
            "    name                            equivalence\n"
            "    ------------------------------- -------------------------------\n"
            "    KRV_RM_ONE                      1\n"
            "\n");

  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_env_remove("KRV_RM_*", 1, 1), 2);
  cap.Stop();
  EXPECT_EQ(PLAT_env_get("KRV_RM_ONE"), nullptr);
  EXPECT_EQ(PLAT_env_get("KRV_RM_TWO"), nullptr);
  EXPECT_STREQ(PLAT_env_get("KRV_RMX"), "3");
  // The lines are searched for one by one, so the order in which the two variables are removed
  // does not matter.
  EXPECT_NE(cap.Out().find("    removing environment variable \"KRV_RM_ONE\"\n"), std::string::npos);
  EXPECT_NE(cap.Out().find("    removing environment variable \"KRV_RM_TWO\"\n"), std::string::npos);
  EXPECT_NE(cap.Out().find("removed a total of 2 environment variables\n"), std::string::npos);

  // Without the wildcard flag the "*" is part of one name.
  EXPECT_EQ(RXI_env_remove("KRV_*", 0, 0), 0);
  EXPECT_STREQ(PLAT_env_get("KRV_KEEP"), "4");
  // An empty pattern matches nothing, even with wildcards on.
  EXPECT_EQ(RXI_env_remove("", 1, 0), 0);

  krv_test::CaptureStreams cap2;
  EXPECT_EQ(RXI_env_list("KRV_RMX*"), 1);
  cap2.Stop();
  EXPECT_NE(cap2.Out().find("[ showed a total of 1 environment variables ]\n\n"), std::string::npos);
  R_sys_unsetenv("KRV_RMX");
  R_sys_unsetenv("KRV_KEEP");
}
