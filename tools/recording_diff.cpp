// recording_diff: which passes of the show differ between two recordings. Walks the movi list
// of both AVI files and pairs their chunks in order: the n-th video chunk (00dc) and the n-th
// audio chunk (01wb) are pass n. Prints the passes whose video chunk, whose audio chunk, and
// (given ffmpeg's framemd5 of both files) whose decoded picture or sound differ, as ranges with
// the scene and its elapsed ticks at each end. A delta frame's chunk holds the change from the
// frame before, so a changed picture also changes the next chunk: the decoded figures say which
// pictures themselves differ.
// The scene a recording begins with is not in the file: --scene gives it (as /SCENE did), else
// it is the scene from which a recording without /TIME has exactly A's length, else the first;
// the report's first line says which and why.
// Leans on the show's map from passes to scenes (show/show.h).
//
// Usage: recording_diff [--scene N] A.avi B.avi [A.framemd5 B.framemd5]
// Exit code 0 when nothing differs, 1 when something does, 2 when a file cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "show/show.h"

namespace {

// One stream's chunks of a file, in order, each as a 64-bit FNV-1a hash of its bytes.
struct Chunks {
  std::vector<uint64_t> video, audio;
  std::vector<uint8_t> header;  // everything before the movi list's chunks
};

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool read_exact(FILE* f, void* out, size_t n) { return std::fread(out, 1, n, f) == n; }

// The chunks of a LIST's body from the current position up to `end`, descending into LISTs.
bool walk(FILE* f, long end, Chunks* c) {
  std::vector<uint8_t> data;
  while (std::ftell(f) + 8 <= end) {
    uint8_t head[8];
    if (!read_exact(f, head, 8)) return false;
    const uint32_t size = le32(head + 4);
    if (std::memcmp(head, "LIST", 4) == 0) {
      uint8_t type[4];
      if (!read_exact(f, type, 4)) return false;
      if (!walk(f, std::ftell(f) + long(size) - 4, c)) return false;
      continue;
    }
    data.resize(size);
    if (size && !read_exact(f, data.data(), size)) return false;
    if (size & 1) std::fgetc(f);
    if (std::memcmp(head + 2, "dc", 2) == 0 || std::memcmp(head + 2, "db", 2) == 0)
      c->video.push_back(fnv1a(data.data(), size));
    else if (std::memcmp(head + 2, "wb", 2) == 0)
      c->audio.push_back(fnv1a(data.data(), size));
  }
  return true;
}

// Finds the RIFF AVI's movi list and walks it.
bool read_avi(const char* path, Chunks* c) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t riff[12];
  bool ok =
      read_exact(f, riff, 12) && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "AVI ", 4) == 0;
  const long end = ok ? 8 + long(le32(riff + 4)) : 0;
  bool found = false;
  while (ok && !found && std::ftell(f) + 12 <= end) {
    uint8_t head[12];
    const long at = std::ftell(f);
    if (!read_exact(f, head, 12)) break;
    const uint32_t size = le32(head + 4);
    if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "movi", 4) == 0) {
      c->header.resize(size_t(at) + 12);
      std::fseek(f, 0, SEEK_SET);
      ok = read_exact(f, c->header.data(), c->header.size()) && walk(f, at + 8 + long(size), c);
      found = true;
    } else {
      std::fseek(f, at + 8 + long(size) + long(size & 1), SEEK_SET);
    }
  }
  std::fclose(f);
  return ok && found;
}

// The md5s of a framemd5 listing, per stream index (0 video, 1 audio), in order.
bool read_framemd5(const char* path, std::vector<std::string> streams[2]) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    int stream = -1;
    if (std::sscanf(line, "%d,", &stream) != 1 || stream < 0 || stream > 1) continue;
    const char* last = std::strrchr(line, ',');
    if (!last) continue;
    std::string hash(last + 1);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == ' ')) hash.pop_back();
    while (!hash.empty() && hash.front() == ' ') hash.erase(0, 1);
    streams[stream].push_back(hash);
  }
  std::fclose(f);
  return true;
}

int first_scene;  // the scene the recordings begin with, an index into the show's order

std::string where(uint32_t pass) {
  int scene;
  uint32_t elapsed;
  show_pass_scene(first_scene, pass, &scene, &elapsed);
  char text[48];
  std::snprintf(text, sizeof text, "scene %d +%u", scene + 1, elapsed);
  return text;
}

// Passes that stand up to this far apart are reported as one range: a scene that draws every
// second tick leaves a pass between its frames that repeats the last one.
constexpr uint32_t RANGE_GAP = 3;

// Prints the passes where a and b differ (or where only one of them has an entry) as ranges.
template <typename T>
int report(const char* what, const std::vector<T>& a, const std::vector<T>& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  std::vector<uint32_t> differ;
  for (size_t i = 0; i < n; i++)
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) differ.push_back(uint32_t(i));
  std::printf("%s: %zu of %zu passes differ (%zu and %zu in the files)\n", what, differ.size(), n, a.size(),
              b.size());
  for (size_t i = 0; i < differ.size();) {
    size_t j = i;
    while (j + 1 < differ.size() && differ[j + 1] - differ[j] <= RANGE_GAP) j++;
    if (i == j)
      std::printf("  pass %u (%s)\n", differ[i], where(differ[i]).c_str());
    else
      std::printf("  passes %u..%u (%s .. %s): %zu of them\n", differ[i], differ[j], where(differ[i]).c_str(),
                  where(differ[j]).c_str(), j - i + 1);
    i = j + 1;
  }
  return differ.empty() ? 0 : 1;
}

// The scene a recording of that many passes begins with when it was made without /TIME: the
// one whose passes to the end are that many; -1 when none.
int scene_of_length(size_t passes) {
  for (int s = 0; s < SCENE_COUNT; s++)
    if (show_passes_from(s) == passes) return s;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int given = -1;
  if (argc >= 3 && !std::strcmp(argv[1], "--scene")) {
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    if (*end || n < 1 || n > SCENE_COUNT) {
      std::fprintf(stderr, "recording_diff: --scene takes a scene from 1 to %d\n", SCENE_COUNT);
      return 2;
    }
    given = int(n) - 1;
    argc -= 2;
    argv += 2;
  }
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: recording_diff [--scene N] A.avi B.avi [A.framemd5 B.framemd5]\n");
    return 2;
  }
  Chunks a, b;
  if (!read_avi(argv[1], &a)) {
    std::fprintf(stderr, "recording_diff: cannot read the AVI file %s\n", argv[1]);
    return 2;
  }
  if (!read_avi(argv[2], &b)) {
    std::fprintf(stderr, "recording_diff: cannot read the AVI file %s\n", argv[2]);
    return 2;
  }
  if (given >= 0) {
    first_scene = given;
    std::printf("first scene: %d (given)\n", first_scene + 1);
  } else if (int s = scene_of_length(a.video.size()); s >= 0) {
    first_scene = s;
    std::printf("first scene: %d (%zu frames: a recording from there to the end)\n", first_scene + 1,
                a.video.size());
  } else {
    first_scene = 0;
    std::printf(
        "first scene: 1 (%zu frames: no recording from a scene to the end has that length;"
        " --scene N says where it began)\n",
        a.video.size());
  }
  int differ = 0;
  std::printf("headers: %s\n", a.header == b.header ? "the same" : "differ");
  differ |= a.header != b.header;
  differ |= report("video chunks", a.video, b.video);
  differ |= report("audio chunks", a.audio, b.audio);
  if (argc == 5) {
    std::vector<std::string> da[2], db[2];
    if (!read_framemd5(argv[3], da) || !read_framemd5(argv[4], db) || da[0].empty() || db[0].empty()) {
      std::fprintf(stderr, "recording_diff: cannot read the framemd5 listings\n");
      return 2;
    }
    differ |= report("decoded pictures", da[0], db[0]);
    differ |= report("decoded sound", da[1], db[1]);
  }
  return differ;
}
