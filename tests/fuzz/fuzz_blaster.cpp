// The BLASTER variable, any text: accepted settings always name a card the show can use
// without giving up the timer's or the keyboard's interrupt.
#include "audio/sb.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The variable lives in this one buffer (putenv keeps the pointer): setenv would keep every
// old value, which is no leak of the program's but would fill the fuzzer's memory.
char variable[4096] = "BLASTER=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t prefix = 8;
  size_t n = std::min(size, sizeof variable - prefix - 1);
  std::memcpy(variable + prefix, data, n);
  variable[prefix + n] = 0;  // a NUL inside the input ends the text there, as in any variable
  putenv(variable);
  if (sb_detect() == 0) {
    FUZZ_CHECK(sb_config.irq >= 2 && sb_config.irq <= 15);
    FUZZ_CHECK(sb_config.dma8 >= 0 && sb_config.dma8 <= 3);
    FUZZ_CHECK(sb_config.dma16 == -1 || (sb_config.dma16 >= 5 && sb_config.dma16 <= 7));
    FUZZ_CHECK(sb_config.port >= 0 && sb_config.port <= 0xFFFF);
    FUZZ_CHECK(sb_config.irq_on_slave == (sb_config.irq >= 8));
  }
  return 0;
}
