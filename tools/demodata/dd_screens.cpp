// The menu screens' full-screen images (main, options, controls,
// difficulty, level) and the credits text. Each image is a shaded
// background with the menu's items drawn where the menus put their cursor,
// labelled in the GDI stand-in's font.

#include <cstring>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "dd_public.h"
#include "gd_write.h"
#include "win32_gdi.h"

namespace {

constexpr int W = 640, H = 480;

struct Picture {
  std::vector<uint16_t> px = std::vector<uint16_t>(W * H);
};

uint16_t rgb(int r, int g, int b) { return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

int to_x(float x) { return int((x + 1.0f) * 320.0f); }
int to_y(float y) { return int((1.0f - y) * 240.0f); }  // top row 0

void fill(Picture *p, int x0, int y0, int x1, int y1, uint16_t c) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < H; y++)
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < W; x++) p->px[y * W + x] = c;
}

void box(Picture *p, float x0, float y0, float x1, float y1, uint16_t face, uint16_t edge) {
  int a = to_x(x0), b = to_y(y1), c = to_x(x1), d = to_y(y0);
  fill(p, a - 2, b - 2, c + 2, d + 2, edge);
  fill(p, a, b, c, d, face);
}

void background(Picture *p, int r, int g, int b) {
  for (int y = 0; y < H; y++) {
    uint16_t c = rgb(r * (480 - y / 2) / 480, g * (480 - y / 2) / 480, b * (480 - y / 2) / 480);
    for (int x = 0; x < W; x++) p->px[y * W + x] = c;
  }
}

// A label in the GDI stand-in's font, its top left at pixel (x, y).
void label(Picture *p, int x, int y, const char *text, uint16_t colour) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  BITMAPINFO info{};
  const int bw = 640, bh = 32;
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bw;
  info.bmiHeader.biHeight = bh;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 1;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    SelectObject(dc, bitmap);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, text, int(std::strlen(text)));
    GdiFlush();
    const uint8_t *b = static_cast<const uint8_t *>(bits);
    const int stride = ((bw + 31) / 32) * 4;
    for (int row = 0; row < bh; row++) {
      const uint8_t *line = b + (bh - 1 - row) * stride;
      for (int col = 0; col < bw; col++)
        if ((line[col >> 3] >> (7 - (col & 7))) & 1) {
          int px = x + col, py = y + row;
          if (px >= 0 && px < W && py >= 0 && py < H) p->px[py * W + px] = colour;
        }
    }
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(dc);
}

const uint16_t kInk = rgb(255, 240, 200);
const uint16_t kDark = rgb(20, 20, 30);

void main_screen(Picture *p) {
  background(p, 40, 60, 140);
  label(p, 220, 30, "KROVANE", kInk);
  static const float rows[7][2] = {{0.476f, 0.561f},   {0.297f, 0.384f},   {0.116f, 0.203f},
                                   {-0.062f, 0.025f},  {-0.241f, -0.154f}, {-0.421f, -0.334f},
                                   {-0.595f, -0.514f}};
  static const char *const items[7] = {"SINGLE GAME", "NETWORK GAME", "CONTROLS", "OPTIONS",
                                       "CREDITS",     "RESUME GAME",  "QUIT"};
  for (int i = 0; i < 7; i++) {
    box(p, -0.31f, rows[i][0] - 0.008f, 0.4f, rows[i][1] + 0.008f, rgb(30, 30, 60), rgb(200, 160, 60));
    label(p, to_x(-0.17f), to_y(rows[i][1]) + 4, items[i], kInk);
  }
}

void difficulty_screen(Picture *p) {
  background(p, 60, 110, 60);
  label(p, 200, 30, "DIFFICULTY", kInk);
  // The menu's difficulties 0, 1 and 2 from the top: factors 2.0, 1.5 and
  // 1.0 (twice the energy and half the enemies' rate of fire at the top).
  static const float rows[3][2] = {{0.297f, 0.384f}, {0.116f, 0.203f}, {-0.062f, 0.025f}};
  static const char *const items[3] = {"EASY", "NORMAL", "HARD"};
  for (int i = 0; i < 3; i++) {
    box(p, -0.31f, rows[i][0] - 0.008f, 0.4f, rows[i][1] + 0.008f, rgb(30, 50, 30), rgb(200, 160, 60));
    label(p, to_x(-0.17f), to_y(rows[i][1]) + 4, items[i], kInk);
  }
}

void level_screen(Picture *p) {
  background(p, 100, 60, 40);
  // The menu blinks its title in black, centred at y 0.9: a light strip
  // under it, or it cannot be read on the dark background.
  box(p, -0.45f, 0.83f, 0.45f, 0.97f, rgb(235, 215, 170), rgb(230, 200, 120));
  // The cells hold levels 0, the run, 4, 1, 2 and 3. The menu marks the
  // chosen one with a thin red outline on the cell's bounds: the cells stand
  // apart on dark gutters, with no bright edge of their own beside it, so
  // that the outline can be seen.
  static const char *const cells[6] = {"PRAIRIE", "ALL LEVELS", "WATER", "TUNNEL", "CANYON",
                                       "CHICAGO"};
  fill(p, 0, to_y(0.72f) - 4, W, to_y(-0.62f) + 5, kDark);
  for (int c = 0; c < 6; c++) {
    int column = c % 3, row = c / 3;
    float x0 = 0.666f * column - 0.997f, x1 = 0.666f * column - 0.333f;
    float y0 = 0.05f - 0.67f * row, y1 = 0.72f - 0.67f * row;
    box(p, x0 + 0.02f, y0 + 0.02f, x1 - 0.02f, y1 - 0.02f, rgb(60 + 30 * c, 90, 120), kDark);
    label(p, to_x(x0) + 16, to_y(y1) + 16, cells[c], kInk);
  }
}

struct Row {
  float x0, y0, x1, y1;
  const char *name;
};

void rows_screen(Picture *p, const Row *rows, int n, const char *title, int r, int g, int b) {
  background(p, r, g, b);
  label(p, 240, 12, title, kInk);
  for (int i = 0; i < n; i++) {
    const Row &w = rows[i];
    box(p, w.x0, w.y0, w.x1, w.y1, rgb(200, 200, 210), kDark);
    if (w.name) label(p, to_x(w.x0), to_y(w.y1) - 18, w.name, kInk);
  }
}

const Row kOptionRows[] = {
    {-0.895f, 0.536f, -0.516f, 0.585f, "MUSIC"},      {-0.407f, 0.536f, -0.025f, 0.585f, "SOUND"},
    {0.093f, 0.542f, 0.432f, 0.591f, "VOICES"},       {0.568f, 0.542f, 0.893f, 0.591f, "DETAIL"},
    {-0.741f, 0.261f, -0.684f, 0.316f, "CD SET"},      {-0.741f, 0.162f, -0.684f, 0.212f, nullptr},
    {-0.741f, 0.097f, -0.684f, 0.149f, nullptr},       {-0.741f, 0.035f, -0.684f, 0.085f, nullptr},
    {-0.741f, -0.025f, -0.684f, 0.024f, nullptr},      {-0.741f, -0.088f, -0.684f, -0.040f, nullptr},
    {0.030f, 0.368f, 0.069f, 0.441f, "SOUND ON"},      {-0.901f, -0.488f, -0.368f, -0.440f, "FORCE"},
    {0.345f, 0.212f, 0.425f, 0.296f, "BACK"},          {0.142f, -0.007f, 0.670f, 0.045f, "VISIBILITY"},
    {0.248f, -0.155f, 0.538f, -0.104f, "FOG"},         {0.248f, -0.240f, 0.538f, -0.190f, nullptr},
    {0.248f, -0.321f, 0.538f, -0.271f, nullptr},       {0.139f, -0.738f, 0.177f, -0.485f, "SCREEN"},
};

const Row kControlRows[] = {
    {-0.895f, 0.475f, -0.554f, 0.527f, "PROFILE"},      {0.482f, -0.103f, 0.856f, -0.053f, "DEAD ZONE"},
    {0.482f, -0.271f, 0.856f, -0.223f, "MODE"},          {0.482f, -0.443f, 0.856f, -0.393f, "SENSITIVITY"},
    {-0.049f, -0.698f, 0.044f, -0.602f, "RESET"},        {0.297f, -0.698f, 0.390f, -0.602f, "BACK"},
    {0.399f, 0.090f, 0.857f, 0.705f, "AXIS"},
};

void control_screen(Picture *p) {
  rows_screen(p, kControlRows, int(std::size(kControlRows)), "CONTROLS", 90, 50, 110);
  // Each binding slot's box where the controls menu puts its cursor, with
  // the action it is for beside it (the screen prints the bound key inside).
  // The boxes first, then the names, so a name too long for its room would
  // show over the next box rather than hide under it.
  for (const DD_ControlSlot &s : DD_CONTROL_SLOT) box(p, s.x0, s.y0, s.x1, s.y1, rgb(200, 200, 210), kDark);
  for (const DD_ControlSlot &s : DD_CONTROL_SLOT) {
    const int rows = to_y(s.y0) - to_y(s.y1);
    label(p, to_x(s.x1) + 6, to_y(s.y1) + (rows - 10) / 2, s.action, kInk);
  }
}

void save_screen(const std::string &path, const Picture &p, int (*save)(const std::string &,
                                                                        const std::vector<uint8_t> &),
                 int *failed) {
  std::vector<uint8_t> bytes;
  GD_write_screen_bin(p.px.data(), &bytes);
  if (save(path, bytes) != 0) *failed = 1;
}

}  // namespace

std::string DD_credits_text() {
  static const char *const lines[] = {
      "KROVANE",        "",          "A VEHICLE COMBAT GAME", "",           "BUILT ON VARNEL",
      "AND PRISMEL",    "",          "ALL DATA GENERATED",    "BY OUR OWN TOOLS", "",
      "THANK YOU FOR PLAYING"};
  std::string s;
  for (const char *l : lines) s += std::string(l) + "\r\n";
  return s + "*";
}

// The results screen: the bonus, score and level score boxes at the top
// right, the statistics grid below.
const Row kStatsRows[] = {
    {0.05f, 0.86f, 0.47f, 0.95f, "SCORE"},      {0.05f, 0.765f, 0.47f, 0.855f, "TIME BONUS"},
    {0.05f, 0.63f, 0.47f, 0.72f, "LEVEL SCORE"}, {-0.98f, -0.62f, 0.98f, 0.40f, "STATISTICS"},
};

// The network results: the kill table on a light panel (killers across,
// victims down, as the statistics print them on the 640 x 480 print grid,
// row 479 - y), its totals row, and a panel for the winner's line. The
// team-play image adds the team score column at the right.
constexpr int NET_COLUMNS = 8;
constexpr int NET_NAME_X = 121, NET_STEP_X = 59, NET_ROW_Y = 288, NET_STEP_Y = 25, NET_TOTAL_Y = 88;

int print_row(int y) { return 479 - y; }

void net_stats_screen(Picture *p, bool teams) {
  background(p, 70, 40, 100);
  label(p, 200, 8, teams ? "TEAM RESULTS" : "DEATH MATCH RESULTS", kInk);
  box(p, -0.9f, 0.63f, 0.9f, 0.77f, rgb(220, 220, 225), kDark);
  const uint16_t panel = rgb(215, 215, 220), line = rgb(90, 90, 110);
  const int left = 8, right = teams ? 632 : NET_NAME_X + NET_STEP_X * NET_COLUMNS - NET_STEP_X / 2 + 4;
  const int top = print_row(NET_ROW_Y + NET_STEP_Y + 14), bottom = print_row(NET_TOTAL_Y - 12);
  fill(p, left - 2, top - 2, right + 2, bottom + 2, kDark);
  fill(p, left, top, right, bottom, panel);
  // Row rules between the victims, and above and below the totals.
  for (int r = 0; r <= NET_COLUMNS; r++) {
    const int y = print_row(NET_ROW_Y + 12 - NET_STEP_Y * r);
    fill(p, left, y, right, y + 1, line);
  }
  // Column rules between the killers.
  for (int c = 0; c <= NET_COLUMNS; c++) {
    const int x = NET_NAME_X - NET_STEP_X / 2 + NET_STEP_X * c;
    fill(p, x, top, x + 1, bottom, line);
  }
  label(p, left + 4, print_row(NET_TOTAL_Y) - 10, "TOTAL", kDark);
  if (teams) label(p, 568, top + 2, "TEAM", kDark);
}

int DD_write_screens(const std::string &junk,
                     int (*save)(const std::string &path, const std::vector<uint8_t> &bytes)) {
  int failed = 0;
  Picture p;
  main_screen(&p);
  save_screen(junk + "/main.bin", p, save, &failed);
  difficulty_screen(&p);
  save_screen(junk + "/solo.bin", p, save, &failed);
  level_screen(&p);
  save_screen(junk + "/level.bin", p, save, &failed);
  rows_screen(&p, kOptionRows, int(std::size(kOptionRows)), "OPTIONS", 40, 90, 110);
  save_screen(junk + "/options.bin", p, save, &failed);
  control_screen(&p);
  save_screen(junk + "/controls.bin", p, save, &failed);
  rows_screen(&p, kStatsRows, int(std::size(kStatsRows)), "RESULTS", 30, 60, 90);
  save_screen(junk + "/stats.bin", p, save, &failed);
  net_stats_screen(&p, false);
  save_screen(junk + "/netstats.bin", p, save, &failed);
  net_stats_screen(&p, true);
  save_screen(junk + "/netstat2.bin", p, save, &failed);
  std::string credits = DD_credits_text();
  if (save(junk + "/cre.cre", std::vector<uint8_t>(credits.begin(), credits.end())) != 0) failed = 1;
  return failed ? -1 : 0;
}
