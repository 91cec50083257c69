// The tests' ZMBV decoder (see zmbv_decoder.h), with zlib for the inflating.
#include "tests/fuzz/zmbv_decoder.h"

#include <algorithm>
#include <cstring>

ZmbvDecoder::ZmbvDecoder(int width, int height)
    : width_(width),
      height_(height),
      picture_(size_t(width) * height * 4, 0),
      palette_(768, 0),
      shown_(size_t(width) * height * 4, 0) {
  // A frame's data at most (a delta's table and XOR data, with the last inflate's overshoot),
  // so that decoding allocates nothing.
  payload_.reserve(picture_.size() * 2 + 65536);
}

ZmbvDecoder::~ZmbvDecoder() { end_stream(); }

void ZmbvDecoder::reset() {
  compression_ = -1;  // the stream's memory stays for the next key frame to start anew
  last_key_ = false;
}

void ZmbvDecoder::end_stream() {
  if (stream_open_) inflateEnd(&z_);
  stream_open_ = false;
}

bool ZmbvDecoder::decode(const uint8_t* data, size_t size, std::string* why) {
  auto fail = [&](const std::string& text) {
    *why = text;
    compression_ = -1;  // nothing can follow until a key frame
    end_stream();
    return false;
  };
  if (size < 1) return fail("an empty frame");
  const uint8_t flags = data[0];
  if (flags & ~3u) return fail("frame flags beyond key frame and palette");
  const bool key = flags & 1;
  size_t at = 1;
  if (key) {
    if (size < 7) return fail("a key frame shorter than its header");
    if (data[1] != 0 || data[2] != 1) return fail("a format version other than 0.1");
    if (data[3] > 1) return fail("a compression other than none or zlib");
    if (data[4] != 8 && data[4] != 4) return fail("a pixel format other than 32 or 8 bits");
    if (data[5] == 0 || data[6] == 0) return fail("an empty block size");
    compression_ = data[3];
    format_ = data[4];
    bytes_per_pixel_ = format_ == 8 ? 4 : 1;
    block_w_ = data[5];
    block_h_ = data[6];
    at = 7;
    // A new stream: the one kept is made new again, or one is started.
    if (compression_ == 1 && stream_open_) {
      if (inflateReset(&z_) != Z_OK) return fail("zlib cannot start again");
    } else if (compression_ == 1) {
      std::memset(&z_, 0, sizeof z_);
      if (inflateInit(&z_) != Z_OK) return fail("zlib cannot start");
      stream_open_ = true;
    } else {
      end_stream();
    }
  } else if (compression_ < 0) {
    return fail("a delta frame without a key frame before it");
  }
  const bool palettized = format_ == 4;
  if ((flags & 2) && !palettized) return fail("a palette change in a 32-bit format");
  // A key frame of the 8-bit format always carries its palette; a delta frame its change when
  // the flag says so.
  const size_t palette_bytes = palettized && (key || (flags & 2)) ? 768 : 0;
  const size_t frame_bytes = size_t(width_) * height_ * bytes_per_pixel_;
  const size_t blocks = size_t((width_ + block_w_ - 1) / block_w_) * ((height_ + block_h_ - 1) / block_h_);
  const size_t table_bytes = (blocks * 2 + 3) & ~size_t(3);
  if (!inflate_payload(data + at, size - at, palette_bytes + (key ? frame_bytes : table_bytes + frame_bytes),
                       why)) {
    compression_ = -1;
    end_stream();
    return false;
  }
  if (payload_.size() < palette_bytes) return fail("a frame shorter than its palette");
  for (size_t i = 0; i < palette_bytes; i++) palette_[i] = key ? payload_[i] : palette_[i] ^ payload_[i];
  payload_.erase(payload_.begin(), payload_.begin() + long(palette_bytes));
  if (key) {
    if (payload_.size() != frame_bytes)
      return fail("a key frame of " + std::to_string(payload_.size()) + " bytes");
    picture_.assign(payload_.begin(), payload_.end());
  } else if (!apply_delta(why)) {
    compression_ = -1;
    end_stream();
    return false;
  }
  if (palettized) {
    for (size_t p = 0; p < size_t(width_) * height_; p++) {
      const uint8_t* colour = &palette_[size_t(picture_[p]) * 3];
      uint8_t* out = &shown_[p * 4];
      out[0] = colour[2];
      out[1] = colour[1];
      out[2] = colour[0];
      out[3] = 0;
    }
  } else {
    shown_ = picture_;
  }
  last_key_ = key;
  return true;
}

bool ZmbvDecoder::inflate_payload(const uint8_t* data, size_t size, size_t expected_max, std::string* why) {
  payload_.clear();
  if (compression_ == 0) {
    if (size > expected_max) {
      *why = "more data than a frame holds";
      return false;
    }
    payload_.assign(data, data + size);
    return true;
  }
  z_.next_in = const_cast<Bytef*>(data);
  z_.avail_in = uInt(size);
  uint8_t buffer[65536];
  for (;;) {
    z_.next_out = buffer;
    z_.avail_out = sizeof buffer;
    int r = inflate(&z_, Z_SYNC_FLUSH);
    payload_.insert(payload_.end(), buffer, buffer + (sizeof buffer - z_.avail_out));
    if (payload_.size() > expected_max) {
      *why = "inflates to more than a frame holds";
      return false;
    }
    if (r == Z_STREAM_END) {
      *why = "the zlib stream ends, so no later frame could continue it";
      return false;
    }
    if (r == Z_BUF_ERROR && z_.avail_in == 0) break;  // everything taken, nothing more to give
    if (r != Z_OK) {
      *why = std::string("zlib: ") + (z_.msg ? z_.msg : "error " + std::to_string(r));
      return false;
    }
    if (z_.avail_in == 0 && z_.avail_out != 0) break;
  }
  // A frame ends on a sync flush: between two blocks, with no bit of the last byte left over.
  if (z_.data_type != 128) {
    *why = "the frame does not end on a block boundary (data_type " + std::to_string(z_.data_type) + ")";
    return false;
  }
  return true;
}

bool ZmbvDecoder::apply_delta(std::string* why) {
  const int across = (width_ + block_w_ - 1) / block_w_, down = (height_ + block_h_ - 1) / block_h_;
  const size_t table_bytes = (size_t(across) * down * 2 + 3) & ~size_t(3);
  if (payload_.size() < table_bytes) {
    *why = "a delta frame shorter than its block table";
    return false;
  }
  // A block that stays where it was needs no copy: only its XOR data, if any, is applied in
  // place. The previous picture is kept only when some block moves.
  bool moved = false;
  for (int b = 0; b < across * down && !moved; b++)
    moved = (int8_t(payload_[size_t(b) * 2]) >> 1) != 0 || (int8_t(payload_[size_t(b) * 2 + 1]) >> 1) != 0;
  if (moved) previous_ = picture_;
  size_t at = table_bytes;
  for (int b = 0; b < across * down; b++) {
    const int x0 = (b % across) * block_w_, y0 = (b / across) * block_h_;
    const int w = std::min(block_w_, width_ - x0), h = std::min(block_h_, height_ - y0);
    const int8_t vx = int8_t(payload_[size_t(b) * 2]), vy = int8_t(payload_[size_t(b) * 2 + 1]);
    const bool has_xor = vx & 1;
    const int dx = vx >> 1, dy = vy >> 1;
    const size_t n = bytes_per_pixel_;
    const size_t xor_bytes = size_t(w) * h * n;
    if (has_xor && at + xor_bytes > payload_.size()) {
      *why = "XOR data of block " + std::to_string(b) + " cut short";
      return false;
    }
    for (int r = 0; r < h; r++) {
      uint8_t* row = &picture_[(size_t(y0 + r) * width_ + size_t(x0)) * n];
      const int sy = y0 + r + dy;
      if (dx != 0 || dy != 0) {
        for (int c = 0; c < w; c++) {
          const int sx = x0 + c + dx;
          if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
            std::memcpy(row + c * n, &previous_[(size_t(sy) * width_ + size_t(sx)) * n], n);
          else
            std::memset(row + c * n, 0, n);  // moved in from outside the picture
        }
      }
      if (has_xor) {
        const uint8_t* x = &payload_[at + size_t(r) * w * n];
        size_t k = 0;
        for (; k + 8 <= w * n; k += 8) {
          uint64_t p, q;
          std::memcpy(&p, row + k, 8);
          std::memcpy(&q, x + k, 8);
          p ^= q;
          std::memcpy(row + k, &p, 8);
        }
        for (; k < w * n; k++) row[k] ^= x[k];
      }
    }
    if (has_xor) at += xor_bytes;
  }
  if (at != payload_.size()) {
    *why = std::to_string(payload_.size() - at) + " bytes after the last block's XOR data";
    return false;
  }
  return true;
}
