// Raw pictures and palette files on any file. The first four bytes are the size the caller
// asks for (two little-endian 16-bit values, any sign), the rest is the file: the loaders into
// the back buffer, into an Image and into a ChunkedImage, the blits, and the palette file read
// whole and in part. The display shows no retrace, so palette uploads do not wait.
#include "core/clock.h"
#include "core/present.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MachineConfig config{};
  config.simulated = true;
  machine_init(config);
  bios_set_video_mode(0x13);
  read_dac_palette(nullptr);
  clock_start();  // finds no retrace: palette uploads go straight to the DAC
  if (!alloc_back_buffer()) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int width = int16_t(data[0] | data[1] << 8);
  int height = int16_t(data[2] | data[3] << 8);
  std::string path = fuzz_input_file("input.raw", data + 4, size - 4);

  Image image{};
  if (image_load(&image, path.c_str(), width, height) == 0) {
    FUZZ_CHECK(image.pixels && image.width == width && image.height == height);
    blit_image(&image, width / 3 - 40, height / 3 - 40);
    blit_image_keyed(&image, -width / 2, 200 - height / 2, data[0]);
    blit_image_region(&image, width / 4, height / 4, width, height, 10, 10);
    blit_image_region_keyed(&image, -5, -5, width / 2 + 9, height / 2 + 9, 300, 190, 0);
    blit_sheet_cell(&image, data[1], 4, 32, 32, 100, 50);
    blit_sheet_cell_keyed(&image, data[2], 3, width / 2, height / 2, -10, 150, 0);
  }
  image_free(&image);

  ChunkedImage chunked{};
  if (chunked_image_load(&chunked, path.c_str(), width, height) == 0) {
    uint8_t row[400];
    chunked_image_read(&chunked, width * height - 200, 400, row);
    chunked_image_read(&chunked, -100, 300, row);
    blit_chunked_image(&chunked, width / 5, -height / 5);
    blit_chunked_image_keyed(&chunked, 0, 0, 0);
  }
  chunked_image_free(&chunked);

  if (std::FILE* f = dos_fopen(path.c_str(), "rb")) {
    read_raw_rows(f, width, height > 400 ? 400 : height, width / 7, height / 7);
    std::fclose(f);
  }
  load_raw_to_screen(path.c_str(), path.c_str());
  apply_palette_file(path.c_str());
  uint8_t scene[768] = {};
  load_palette_file(path.c_str(), scene, width, height);
  for (int i = 0; i < 768; i++) FUZZ_CHECK(palette_current()[i] < 64);
  return 0;
}
