// A ZMBV video decoder written for the tests from the format itself, not from our encoder:
// a key frame carries the format (version 0.1, compression none or zlib, pixel format, block
// size) and the whole picture; a delta frame carries a table of one motion vector per block
// (x then y, each a signed byte shifted left by one, bit 0 of x set when XOR data follows) and
// the XOR data of those blocks against the previous picture moved by the vector. zlib inflates
// one stream that a key frame starts and each later delta frame continues, every frame ending
// on a sync-flush boundary. Two pixel formats are decoded, those of our recordings: 32 bits
// (format 8, four bytes blue, green, red, 0), and 8 bits palettized (format 4): a key frame's
// data then begins with the palette (256 x red, green, blue), and a delta frame whose flag bit 1
// is set begins with the palette's change, XORed into it. The 16-bit formats are refused.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

class ZmbvDecoder {
 public:
  ZmbvDecoder(int width, int height);
  ~ZmbvDecoder();
  ZmbvDecoder(const ZmbvDecoder&) = delete;
  ZmbvDecoder& operator=(const ZmbvDecoder&) = delete;

  // Decodes one video chunk's data into picture(); false with *why on anything the format
  // does not allow (then the decoder needs a key frame again).
  bool decode(const uint8_t* data, size_t size, std::string* why);
  // The picture last decoded: width x height pixels of 4 bytes (blue, green, red, 0; an 8-bit
  // picture through its palette), rows top to bottom.
  const std::vector<uint8_t>& picture() const { return shown_; }
  int pixel_format() const { return format_; }  // of the last key frame: 8 or 4
  bool last_was_key() const { return last_key_; }
  // Forgets the stream, as a new decoder of the same size: the next frame must be a key frame.
  void reset();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool inflate_payload(const uint8_t* data, size_t size, size_t expected_max, std::string* why);
  bool apply_delta(std::string* why);
  void end_stream();

  int width_, height_;
  int block_w_ = 0, block_h_ = 0;
  int compression_ = -1;  // 0 none, 1 zlib; -1 before the first key frame
  int format_ = 0;        // 8: 32-bit pixels, 4: 8-bit palettized
  size_t bytes_per_pixel_ = 4;
  bool last_key_ = false;
  z_stream z_{};
  bool stream_open_ = false;
  std::vector<uint8_t> payload_;             // the frame's data after decompression
  std::vector<uint8_t> picture_, previous_;  // pixels of the format's size
  std::vector<uint8_t> palette_;             // 768 bytes (8-bit format)
  std::vector<uint8_t> shown_;               // the picture as 32-bit pixels
};
