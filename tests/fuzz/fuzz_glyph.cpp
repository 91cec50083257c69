// The glyph sheet (font2\font.raw) on any file, with the descriptor the scenes use: loaded,
// drawn with its own shades, tinted, recoloured and drawn again, every code from 0 to 255.
#include "core/present.h"
#include "gfx/font.h"
#include "platform/machine.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  if (!alloc_back_buffer()) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_input_file("font.raw", data, size);
  BitmapFont font{path.c_str(), 320, 192, 32, 32, 10, 32, 91, 127, nullptr};
  if (bitmapfont_load(&font)) {
    char text[257];
    for (int i = 0; i < 256; i++) text[i] = char(i == 0 ? ' ' : i);
    text[256] = 0;
    draw_bitmap_text_native(&font, text, -16, 10);
    draw_bitmap_text_tinted(&font, "NOUS AUTRES", 0, 0, 1);
    draw_bitmap_text(&font, text + 200, 300, 180, -1);
    bitmapfont_recolor(&font, 32, 16);
    draw_bitmap_text(&font, "O", 260, 18, -1);
    int x = 0, y = 0;
    for (int code = 0; code < 256; code++)
      if (bitmapfont_cell(&font, code, &x, &y)) FUZZ_CHECK(x >= 0 && y >= 0 && x < 320 && y < 192);
  }
  bitmapfont_free(&font);
  return 0;
}
