// What the fuzz targets share: a scratch file for each input (the loaders read files by
// name, as the show does) and a check that ends the run loudly when an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input to a file in this process's scratch folder and returns its path.
std::string fuzz_input_file(const char* name, const uint8_t* data, size_t size);

// An invariant the code promises: abort (the fuzzer keeps the input) when it does not hold.
#define FUZZ_CHECK(condition)                                            \
  do {                                                                   \
    if (!(condition)) fuzz_check_failed(#condition, __FILE__, __LINE__); \
  } while (0)
[[noreturn]] void fuzz_check_failed(const char* condition, const char* file, int line);
