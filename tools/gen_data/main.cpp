// gen_data: writes every data file of the show into a folder, the way the
// program finds them beside itself (audios/, images/, font2/), and PNG
// previews of the pictures into a second folder.
//
//   gen_data <data folder> [<preview folder>]
//
// The output depends on nothing but this code: two runs give the same bytes.
#include "tools/gen_data/gen_common.h"
#include "tools/gen_data/glyphs.h"
#include "tools/gen_data/previews.h"
#include "tools/gen_data/sounds.h"
#include "tools/gen_data/sprites.h"
#include "tools/gen_data/sun.h"
#include "tools/gen_data/wav_writer.h"

#include <cstdio>
#include <string>

namespace {

int write_canvas(const std::string& dir, const char* name, const Canvas& c) {
  return gen_write_file(dir, name, c.pixels.data(), c.pixels.size());
}

int write_palette(const std::string& dir, const char* name, const GenPalette& p) {
  return gen_write_file(dir, name, p.rgb, sizeof p.rgb);
}

// The glyph sheet's preview goes through the ramp the oxygen scene maps it
// onto (pale blue to white), with the shades spread over the ramp as
// bitmapfont_recolor does.
GenPalette glyph_preview_palette() {
  GenPalette p;
  gen_palette_clear(p);
  for (int v = GLYPH_DARKEST; v <= GLYPH_BRIGHTEST; ++v) {
    int k = 15 * v / GLYPH_BRIGHTEST;
    gen_palette_set(p, v, 20 + 43 * k / 15, 30 + 33 * k / 15, 50 + 13 * k / 15);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gen_data <data folder> [<preview folder>]\n");
    return 2;
  }
  const std::string out = argv[1];
  int failures = 0;

  for (const GenSound& s : sounds_render_all()) {
    std::vector<uint8_t> bytes = wav_encode(s);
    failures += gen_write_file(out, std::string("audios/") + s.name, bytes.data(), bytes.size()) != 0;
  }

  Canvas sheet{0, 0, {}};
  GenPalette sheet_palette;
  sprites_render(sheet, sheet_palette);
  failures += write_canvas(out, "images/choc.raw", sheet) != 0;
  failures += write_palette(out, "images/choc.pal", sheet_palette) != 0;

  Canvas sun{0, 0, {}};
  GenPalette sun_palette;
  sun_render(sun, sun_palette);
  failures += write_canvas(out, "images/soleil.raw", sun) != 0;
  failures += write_palette(out, "images/soleil.pal", sun_palette) != 0;

  Canvas glyphs{0, 0, {}};
  glyphs_render(glyphs);
  failures += write_canvas(out, "font2/font.raw", glyphs) != 0;

  if (argc == 3) {
    const std::string pv = argv[2];
    failures += preview_write_keyed(pv + "/data-sprites.png", sheet, sheet_palette, 0, 4) != 0;
    failures += preview_write(pv + "/data-sun.png", sun, sun_palette, 2) != 0;
    failures += preview_write_keyed(pv + "/data-font.png", glyphs, glyph_preview_palette(), GLYPH_TRANSPARENT,
                                    2) != 0;
  }
  if (failures) {
    std::fprintf(stderr, "gen_data: %d file(s) could not be written\n", failures);
    return 1;
  }
  return 0;
}
