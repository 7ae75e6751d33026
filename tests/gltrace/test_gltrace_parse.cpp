// The trace parser: good lines read into the right items, bad lines give a
// clear "line N: ..." message and leave no half-parsed trace behind.
#include "gltrace_local.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Parses text that must yield exactly one line. On failure it records the error and returns an
// empty line, so that it does not index an empty vector itself; callers assert the item count
// where they need it.
GLT_Line ParseOne(const std::string &text) {
  GLT_Trace trace;
  std::string error;
  EXPECT_EQ(gltrace_parse(text, &trace, &error), 0) << error;
  EXPECT_EQ(trace.lines.size(), 1u) << text;
  return trace.lines.empty() ? GLT_Line{} : trace.lines[0];
}

// Looks the name up through the parsed function index, so an alias shows up under the name of the
// row it stands for.
std::string Name(const GLT_Line &line) { return gltrace_func_name(line.func); }

TEST(GlTraceParse, ScalarsOfEveryKind) {
  GLT_Line v = ParseOne("glVertex3f 1 2.5 -3e-1f");
  EXPECT_EQ(Name(v), "glVertex3f");
  ASSERT_EQ(v.items.size(), 3u);
  EXPECT_DOUBLE_EQ(v.items[0].value.d, 1.0);
  EXPECT_DOUBLE_EQ(v.items[1].value.d, 2.5);
  // The C-style suffix f is accepted after an exponent: -3e-1f reads as -0.3.
  EXPECT_DOUBLE_EQ(v.items[2].value.d, -0.3);

  GLT_Line c = ParseOne("glColor4ub 255 0 0x80 010");
  EXPECT_EQ(c.items[2].value.i, 128);
  EXPECT_EQ(c.items[3].value.i, 10);  // leading zeros are decimal, not octal

  GLT_Line clear = ParseOne("glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT");
  // Names joined by a bar without blanks form one argument, and their values are combined with a
  // bitwise or.
  EXPECT_EQ(clear.items[0].value.i, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Enum names are taken where a float or int argument carries an enum.
  GLT_Line tp = ParseOne("glTexParameterf GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR");
  // The argument's type decides which field holds the value: glTexParameterf takes a float, so the
  // enum lands in value.d, while the integer argument of glFogi below lands in value.i.
  EXPECT_DOUBLE_EQ(tp.items[2].value.d, (double)GL_LINEAR);
  GLT_Line fog = ParseOne("glFogi GL_FOG_MODE GL_EXP2");
  EXPECT_EQ(fog.items[1].value.i, GL_EXP2);
}

TEST(GlTraceParse, ArraysFixedRestAndCounted) {
  GLT_Line light = ParseOne("glLightfv GL_LIGHT0 GL_POSITION 1 2 3 0");
  EXPECT_EQ(light.items[0].value.i, GL_LIGHT0);
  EXPECT_EQ(light.items[1].value.i, GL_POSITION);
  // glLightfv has no count on the line, so its array takes the values that are left, here four.
  ASSERT_EQ(light.items[2].array.size(), 4u);
  EXPECT_DOUBLE_EQ(light.items[2].array[2].d, 3.0);

  GLT_Line m = ParseOne("glLoadMatrixf 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
  // The matrix call has a fixed array length of 16.
  EXPECT_EQ(m.items[0].array.size(), 16u);

  GLT_Line del = ParseOne("glDeleteTextures 2 5 6");
  EXPECT_EQ(del.items[0].value.i, 2);
  // The first argument, 2, sets how many values the array takes, so 5 and 6 become its two
  // elements.
  ASSERT_EQ(del.items[1].array.size(), 2u);
  EXPECT_EQ(del.items[1].array[1].i, 6);

  GLT_Line lists = ParseOne("glCallLists 3 GL_UNSIGNED_BYTE 1 2 3");
  EXPECT_EQ(lists.items[2].array.size(), 3u);

  GLT_Line pri = ParseOne("glPrioritizeTextures 2 1 2 0.5 1");
  // One count sizes both arrays. With 2, the values 1 and 2 go to the first array and 0.5 and 1 to
  // the second.
  EXPECT_EQ(pri.items[1].array.size(), 2u);
  EXPECT_DOUBLE_EQ(pri.items[2].array[0].d, 0.5);

  // A negative count is passed on for the library to reject.
  GLT_Line neg = ParseOne("glDeleteTextures -1");
  EXPECT_EQ(neg.items[0].value.i, -1);
  EXPECT_TRUE(neg.items[1].array.empty());
}

TEST(GlTraceParse, DirectivesAndAliases) {
  // The get prefix is optional and leaves no trace in the result: the line is stored as the query
  // itself, as the next check shows for a bare query.
  EXPECT_EQ(Name(ParseOne("get glGetIntegerv GL_VIEWPORT")), "glGetIntegerv");
  EXPECT_EQ(Name(ParseOne("glGetFloatv GL_MODELVIEW_MATRIX")), "glGetFloatv");
  EXPECT_EQ(Name(ParseOne("getlight GL_LIGHT0 GL_DIFFUSE")), "glGetLightfv");
  EXPECT_EQ(Name(ParseOne("geterror")), "glGetError");
  EXPECT_EQ(Name(ParseOne("gettexlevelparam GL_TEXTURE_2D 0 GL_TEXTURE_WIDTH")), "glGetTexLevelParameteriv");

  GLT_Line fb = ParseOne("feedback begin 1024 GL_3D_COLOR_TEXTURE");
  // A directive may have a name of two words, which together select the table row, so the
  // arguments start at the third word.
  EXPECT_EQ(Name(fb), "feedback begin");
  EXPECT_EQ(fb.items[1].value.i, GL_3D_COLOR_TEXTURE);
  // The raw words are kept beside the parsed values, without the directive's own name.
  EXPECT_EQ(fb.words, (std::vector<std::string>{"1024", "GL_3D_COLOR_TEXTURE"}));
  EXPECT_EQ(Name(ParseOne("feedback end")), "feedback end");

  GLT_Line echo = ParseOne("echo  two  words  # not this");
  // Blanks inside the text are kept, while those before it, the comment and the blanks ahead of
  // the comment are removed.
  EXPECT_EQ(echo.text, "two  words");
  EXPECT_EQ(ParseOne("echo").text, "");
}

TEST(GlTraceParse, PixelDataAndHexBytes) {
  GLT_Line tex = ParseOne("teximage GL_TEXTURE_2D 0 GL_RGBA 4 4 0 GL_RGBA GL_UNSIGNED_BYTE checker 2 ff0000 0000ff80");
  EXPECT_EQ(Name(tex), "glTexImage2D");
  EXPECT_EQ(tex.data.kind, GLT_PATTERN_CHECKER);
  EXPECT_EQ(tex.data.cell, 2);
  // Six hex digits give an opaque colour, with alpha set to 0xff. The second colour has eight
  // digits and brings its own alpha, 0x80.
  EXPECT_EQ(std::vector<uint8_t>(tex.data.c0, tex.data.c0 + 4), (std::vector<uint8_t>{0xff, 0, 0, 0xff}));
  EXPECT_EQ(std::vector<uint8_t>(tex.data.c1, tex.data.c1 + 4), (std::vector<uint8_t>{0, 0, 0xff, 0x80}));

  EXPECT_EQ(ParseOne("glTexImage2D GL_TEXTURE_2D 0 3 2 2 0 GL_RGB GL_UNSIGNED_BYTE null").data.kind,
            GLT_PATTERN_NULL);
  GLT_Line hex = ParseOne("glDrawPixels 1 1 GL_RGBA GL_UNSIGNED_BYTE hex 01 02 0304");
  // Hex digits are read in pairs and blanks between bytes are optional, so 0304 gives the two
  // bytes 3 and 4.
  EXPECT_EQ(hex.data.bytes, (std::vector<uint8_t>{1, 2, 3, 4}));

  GLT_Line bm = ParseOne("bitmap 8 2 0 0 8 0 81 FF");
  EXPECT_EQ(Name(bm), "glBitmap");
  // The bitmap directive takes bare hex without the hex keyword, in either letter case.
  EXPECT_EQ(bm.data.bytes, (std::vector<uint8_t>{0x81, 0xff}));
  EXPECT_EQ(ParseOne("bitmap 8 2 0 0 8 0 81ff").data.bytes, bm.data.bytes);
  // A bitmap of size zero with null data draws nothing and only moves the raster position, so it
  // has to be accepted.
  EXPECT_EQ(ParseOne("bitmap 0 0 0 0 10 0 null").data.kind, GLT_PATTERN_NULL);
}

TEST(GlTraceParse, CommentsBlankLinesAndLineNumbers) {
  GLT_Trace trace;
  std::string error;
  ASSERT_EQ(gltrace_parse("# header\n\n  glBegin GL_TRIANGLES   # start\r\nglEnd\n", &trace, &error), 0) << error;
  ASSERT_EQ(trace.lines.size(), 2u);
  EXPECT_EQ(trace.lines[0].line_no, 3);
  EXPECT_EQ(trace.lines[1].line_no, 4);
  EXPECT_EQ(trace.lines[0].items[0].value.i, GL_TRIANGLES);
}

// Pairs one faulty line with the complete message it must produce. The text is compared exactly,
// so rewording a parser message means changing it here too.
struct BadLine {
  const char *text;
  const char *error;
};

TEST(GlTraceParse, BadLinesSayWhatAndWhere) {
  // Arguments are counted from 1, and an alias is reported under its resolved name, so bitmap
  // shows as glBitmap. The last case passes 65 values, one more than the limit of 64.
  static const BadLine cases[] = {
      {"glFoo 1", "line 1: unknown function glFoo"},
      {"glVertex3f 1 2", "line 1: glVertex3f: too few arguments"},
      {"glVertex3f 1 2 3 4", "line 1: glVertex3f: too many arguments (unexpected '4')"},
      {"glEnable GL_NOPE", "line 1: glEnable: argument 1: unknown enum GL_NOPE"},
      {"glColor3ub 256 0 0", "line 1: glColor3ub: argument 1: 256 is out of range"},
      {"glEnable -1", "line 1: glEnable: argument 1: -1 is out of range"},
      {"glBegin 1.5", "line 1: glBegin: argument 1: bad integer '1.5'"},
      {"glVertex2f 1 abc", "line 1: glVertex2f: argument 2: bad number 'abc'"},
      {"glClear GL_COLOR_BUFFER_BIT|", "line 1: glClear: argument 1: bad value 'GL_COLOR_BUFFER_BIT|'"},
      {"glLightfv GL_LIGHT0 GL_POSITION", "line 1: glLightfv: too few arguments"},
      {"glDeleteTextures 3 1 2",
       "line 1: glDeleteTextures: too few arguments (3 values expected from argument 2)"},
      {"glDeleteTextures 99999999 1", "line 1: glDeleteTextures: argument 1: count 99999999 is too large"},
      {"get glEnable GL_LIGHTING", "line 1: get: glEnable is not a query"},
      {"get", "line 1: get: missing query function"},
      {"bitmap 8 1 0 0 8 0 8g", "line 1: glBitmap: argument 7: bad hex byte in '8g'"},
      {"bitmap 8 1 0 0 8 0 818", "line 1: glBitmap: argument 7: odd number of hex digits in '818'"},
      {"teximage GL_TEXTURE_2D 0 GL_RGBA 4 4 0 GL_RGBA GL_UNSIGNED_BYTE checker 0 ff0000 00ff00",
       "line 1: glTexImage2D: argument 9: bad checker cell size '0'"},
      {"teximage GL_TEXTURE_2D 0 GL_RGBA 4 4 0 GL_RGBA GL_UNSIGNED_BYTE solid red",
       "line 1: glTexImage2D: argument 9: bad colour 'red' (RRGGBB or RRGGBBAA)"},
      {"teximage GL_TEXTURE_2D 0 GL_RGBA 4 4 0 GL_RGBA GL_UNSIGNED_BYTE",
       "line 1: glTexImage2D: argument 9: missing pixel data (null, solid, checker or hex)"},
      {"glLightfv GL_LIGHT0 GL_AMBIENT 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 "
       "29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65",
       "line 1: glLightfv: more than 64 values"},
  };
  for (const BadLine &c : cases) {
    GLT_Trace trace;
    std::string error;
    EXPECT_EQ(gltrace_parse(c.text, &trace, &error), -1) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(trace.lines.empty());
  }
}

TEST(GlTraceParse, AFaultLaterInTheTraceDropsTheWholeTrace) {
  GLT_Trace trace;
  std::string error;
  EXPECT_EQ(gltrace_parse("glBegin GL_POINTS\n\nglVertex3f 1\nglEnd\n", &trace, &error), -1);
  EXPECT_EQ(error, "line 3: glVertex3f: too few arguments");
  EXPECT_TRUE(trace.lines.empty());
}

TEST(GlTraceParse, MissingFileIsAnError) {
  GLT_Trace trace;
  std::string error;
  EXPECT_EQ(gltrace_parse_file("/nonexistent/trace.txt", &trace, &error), -1);
  // No line was read, so the message has no "line N:" prefix.
  EXPECT_EQ(error, "cannot open /nonexistent/trace.txt");
}

// Walks the function table and checks the rules the parser relies on: unique names, aliases that
// resolve in one step, and signatures that can be parsed.
TEST(GlTraceTable, RowsAreWellFormedAndUnique) {
  std::set<std::string> names;
  for (int i = 0; i < gltrace_func_count(); i++) {
    const GLT_FuncDesc *d = gltrace_func_desc(i);
    EXPECT_TRUE(names.insert(d->name).second) << "duplicate " << d->name;
    if (d->alias_of) {
      int target = gltrace_func_find(d->alias_of);
      // Stops the test before a negative index reaches gltrace_func_desc.
      ASSERT_GE(target, 0) << d->name;
      // An alias must name a real row and not another alias, so one lookup is enough to resolve
      // it.
      EXPECT_EQ(gltrace_func_desc(target)->alias_of, nullptr) << d->name;
      continue;
    }
    std::vector<GLT_SigItem> items;
    std::string error;
    EXPECT_TRUE(gltrace_sig_items(d->sig, &items, &error)) << d->name << ": " << error;
    // Rest-of-line items must come last.
    for (size_t k = 0; k + 1 < items.size(); k++) {
      // The last item is not visited, since it may take the rest of the line. Comparing k + 1 with
      // the size, and not k with size - 1, keeps an empty signature from wrapping around.
      char kind = items[k].kind;
      bool counted = false;
      // An N item is a count, and a signature that has one bounds its open arrays.
      for (const GLT_SigItem &it : items) counted |= it.kind == 'N';
      // P, X and T items take whatever is left on the line, and so does an array with count 0 when
      // no N item sizes it. Anything placed after such an item would find no words left.
      bool rest = kind == 'P' || kind == 'X' || kind == 'T' ||
                  (gltrace_kind_is_array(kind) && items[k].count == 0 && !counted);
      EXPECT_FALSE(rest) << d->name << " item " << k;
    }
  }
  long long v = 0;
  EXPECT_TRUE(gltrace_enum_value("GL_LIGHT0", &v));
  EXPECT_EQ(v, GL_LIGHT0);
  EXPECT_TRUE(gltrace_enum_value("GL_TEXTURE_BINDING_2D", &v));
  EXPECT_EQ(v, GL_TEXTURE_BINDING_2D);
  // GL_LIGHT is only the beginning of GL_LIGHT0, so the lookup must match whole names and not
  // prefixes.
  EXPECT_FALSE(gltrace_enum_value("GL_LIGHT", &v));
}

}  // namespace
