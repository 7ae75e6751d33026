// The bounded formatter for localised texts: only the expected conversions
// are filled, whatever else a translated text holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net_format.h"

// Arguments are used in order, each by a plain %s or %d of its own kind; a flag, width or
// precision leaves the conversion as text. A doubled percent sign becomes one and uses no
// argument, so "100%% sure %d" with 10 gives "100% sure 10".
TEST(TextFormatBounded, FillsOnlyTheExpectedConversions) {
  const TextFormatArg to[] = {TextArgString("ANNA"), TextArgString("HELLO")};
  const TextFormatArg minutes[] = {TextArgInt(10)};
  const TextFormatArg text[] = {TextArgString("GO")};
  const struct {
    const char *format;
    const TextFormatArg *args;
    int count;
    const char *want;
  } cases[] = {
      {"TO %s : %s", to, 2, "TO ANNA : HELLO"},
      {"TO EVERYONE : %s", text, 1, "TO EVERYONE : GO"},
      {"%d Minutes", minutes, 1, "10 Minutes"},
      {"%d ms", minutes, 1, "10 ms"},
      {"%s %s %s", text, 1, "GO %s %s"},          // more conversions than arguments
      {"%n%x%p %d", minutes, 1, "%n%x%p 10"},     // conversions of no argument
      {"%s kills", minutes, 1, "%s kills"},       // wrong kind: left as it stands
      {"%s then %d", minutes, 1, "%s then 10"},   // the argument waits for its kind
      {"100%% sure %d", minutes, 1, "100% sure 10"},
      {"ends in %", minutes, 1, "ends in %"},
      {"%5d %-s %.999s", minutes, 1, "%5d %-s %.999s"},
      {"no conversions", to, 2, "no conversions"},
      {"", to, 2, ""},
  };
  for (const auto &c : cases) {
    char out[64];
    size_t n = TextFormatBounded(out, sizeof out, c.format, c.args, c.count);
    EXPECT_STREQ(out, c.want) << c.format;
    // The returned length leaves out the NUL.
    EXPECT_EQ(n, std::string(c.want).size()) << c.format;
  }
}

TEST(TextFormatBounded, CutsToTheBuffer) {
  const std::string xs(500, 'X');
  const TextFormatArg long_text[] = {TextArgString(xs.c_str())};
  char out[16];
  memset(out, '#', sizeof out);
  // The prefix takes 14 characters, which leaves room for one X and the NUL in 16 bytes. The
  // result is the 15 characters written, not the 514 of the uncut text.
  EXPECT_EQ(TextFormatBounded(out, sizeof out, "TO EVERYONE : %s", long_text, 1), 15u);
  EXPECT_STREQ(out, "TO EVERYONE : X");
  const TextFormatArg big[] = {TextArgInt(-2147483648L)};
  // Five bytes hold four characters and the NUL, so the number is cut within its digits.
  char small[5];
  EXPECT_EQ(TextFormatBounded(small, sizeof small, "%d", big, 1), 4u);
  EXPECT_STREQ(small, "-214");
  char one[1] = {'#'};
  EXPECT_EQ(TextFormatBounded(one, 1, "abc", nullptr, 0), 0u);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(TextFormatBounded(nullptr, 10, "abc", nullptr, 0), 0u);
  // out still holds the earlier text, so the empty string below shows that a null format writes a
  // NUL.
  EXPECT_EQ(TextFormatBounded(out, sizeof out, nullptr, nullptr, 0), 0u);
  EXPECT_STREQ(out, "");
  // A null string is filled in as empty text, which leaves just the two brackets.
  const TextFormatArg null_text[] = {TextArgString(nullptr)};
  EXPECT_EQ(TextFormatBounded(out, sizeof out, "<%s>", null_text, 1), 2u);
  EXPECT_STREQ(out, "<>");
}
