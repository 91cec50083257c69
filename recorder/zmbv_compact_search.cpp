// The compact encoder's motion search (see zmbv_compact_search.h). A vector on its own is
// compared sixteen bytes (two rows) at a time. The count of every vector at once takes each of
// the block's 64 pixels broadcast to a register and compares it with the bytes of the picture
// before at the 32 horizontal offsets in turn (dx = -15..16, one lane each; 16 is out of range
// and never chosen), adding the matches up lane by lane: four vertical offsets at a time, so
// that each row of the picture before is loaded once for the four. The count is written once
// over vector types of the compiler's and made twice: with registers of 32 bytes for processors
// with AVX2, of 16 for the others.
#include "recorder/zmbv_compact_search.h"

#include <atomic>
#include <cstring>

namespace {

constexpr int WIDTH = ZMBV_WIDTH;
constexpr int BLOCK = ZMBV_COMPACT_BLOCK;
constexpr int RANGE = ZMBV_COMPACT_RANGE;
constexpr int PAD = ZMBV_COMPACT_PAD;
constexpr int STRIDE = ZMBV_COMPACT_PADDED_WIDTH;
constexpr int SPAN = 2 * RANGE + 1;  // 31 values of dx, and of dy
constexpr int LANES = 32;            // a row of counts: dx = -RANGE..RANGE + 1
constexpr int PIXELS = BLOCK * BLOCK;
constexpr int GROUP = 4;  // vertical offsets counted together
constexpr int16_t NONE = 0x7FFF;

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Signed16 __attribute__((vector_size(16)));
typedef int16_t Words16 __attribute__((vector_size(32)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef int8_t Signed32 __attribute__((vector_size(32)));
typedef int16_t Words32 __attribute__((vector_size(64)));

// Every vector of the range, nearest first (by |dx| + |dy|, then dy, then dx), and each one's
// place in that order by its row of counts and lane (NONE for the lane out of range).
struct VectorOrder {
  ZmbvCompactVector v[SPAN * SPAN];
  alignas(64) int16_t rank[SPAN][LANES];
  VectorOrder() : v{}, rank{} {
    for (auto& row : rank)
      for (int16_t& r : row) r = NONE;
    int n = 0;
    for (int d = 0; d <= 2 * RANGE; d++)
      for (int dy = -RANGE; dy <= RANGE; dy++)
        for (int dx = -RANGE; dx <= RANGE; dx++)
          if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) == d) {
            rank[dy + RANGE][dx + RANGE] = int16_t(n);
            v[n++] = {dx, dy};
          }
  }
};
const VectorOrder vector_order;

std::atomic<int> width_asked{32};

// Two rows of a block, sixteen bytes.
inline Bytes16 two_rows(const uint8_t* p, int stride) {
  uint8_t both[16];
  memcpy(both, p, 8);
  memcpy(both + 8, p + stride, 8);
  Bytes16 v;
  memcpy(&v, both, 16);
  return v;
}

// The sum of the sixteen lanes, each at most 8.
inline int lane_sum(Bytes16 v) {
  uint64_t half[2];
  memcpy(half, &v, 16);
  // Multiplying by 0x0101... adds every byte into the top one; eight lanes of at most 8 fit.
  return int((half[0] * 0x0101010101010101u) >> 56) + int((half[1] * 0x0101010101010101u) >> 56);
}

constexpr int PAIRS = BLOCK / 2;

// The block's rows in pairs.
struct BlockRows {
  Bytes16 pair[PAIRS];
};

// Bytes of the block that differ from the block at `reference`, or a count of at least
// `enough` once it is clear there are that many (half the block tells most vectors).
int block_cost(const BlockRows& block, const uint8_t* reference, int enough) {
  Bytes16 differing = {};
  for (int i = 0; i < PAIRS / 2; i++)
    differing -= reinterpret_cast<Bytes16>(block.pair[i] != two_rows(reference + 2 * i * STRIDE, STRIDE));
  int total = lane_sum(differing);
  if (total >= enough) return total;
  for (int i = PAIRS / 2; i < PAIRS; i++)
    differing -= reinterpret_cast<Bytes16>(block.pair[i] != two_rows(reference + 2 * i * STRIDE, STRIDE));
  return lane_sum(differing);
}

// The count reads the picture before only within its border (the bytes from RANGE rows and
// columns before the block's own to REACH_ROWS and REACH_COLUMNS after it), which
// zmbv_compact_search checks once a block by reading the first and the last of them: the
// count's own loads, some two thousand a block, are left to that check, not the sanitizers'
// (nor its unsigned lanes and fixed indices to the checks for undefined behaviour, which
// would take its loops apart).
#define COUNT_UNCHECKED __attribute__((no_sanitize("address", "undefined")))
constexpr int REACH_ROWS = RANGE + BLOCK - 1;                 // 22
constexpr int REACH_COLUMNS = LANES - 1 + BLOCK - 1 - RANGE;  // 23

// Counts rows dy0..dy0 + K - 1 of the matches, lanes lane0..lane0 + sizeof(Bytes) - 1: `pixel`
// the block's pixels broadcast, `at` the byte of the picture before under the block's first
// pixel for (dx, dy) = (-RANGE + lane0, dy0). Offset a and block row r read row a + r of the
// picture before from there: each such row is loaded once for the K offsets.
template <typename Bytes, int K>
[[gnu::always_inline]] COUNT_UNCHECKED inline void count_rows(const Bytes* pixel, const uint8_t* at,
                                                              int8_t (*counts)[LANES], int lane0) {
  // Unsigned lanes: a match (all ones) taken away adds 1, and nothing here can overflow that a
  // check for signed overflow (the sanitizers') would need to look at lane by lane.
  Bytes count[K] = {};
#pragma GCC unroll 8
  for (int j = 0; j < BLOCK; j++) {
    Bytes p[BLOCK];
#pragma GCC unroll 8
    for (int r = 0; r < BLOCK; r++) p[r] = pixel[r * BLOCK + j];
#pragma GCC unroll 16
    for (int row = 0; row < K + BLOCK - 1; row++) {
      Bytes before;
      memcpy(&before, at + row * STRIDE + j, sizeof before);
#pragma GCC unroll 8
      for (int a = 0; a < K; a++) {
        int r = row - a;
        if (r >= 0 && r < BLOCK) count[a] -= Bytes(p[r] == before);
      }
    }
  }
#pragma GCC unroll 8
  for (int a = 0; a < K; a++) memcpy(&counts[a][lane0], &count[a], sizeof(Bytes));
}

// Every vector of the range counted, and the best: the most matching bytes, of equal counts
// the nearest in vector_order.
template <typename Bytes, typename Signed, typename Words>
[[gnu::always_inline]] COUNT_UNCHECKED inline ZmbvCompactMatch count_every_vector(const uint8_t* block,
                                                                                  const uint8_t* origin) {
  constexpr int N = sizeof(Bytes);
  Bytes pixel[PIXELS];
  for (int r = 0; r < BLOCK; r++)
    for (int j = 0; j < BLOCK; j++) pixel[r * BLOCK + j] = Bytes{} + block[r * WIDTH + j];
  alignas(64) int8_t counts[SPAN][LANES];
  for (int lane0 = 0; lane0 < LANES; lane0 += N) {
    const uint8_t* at = origin - RANGE * STRIDE - RANGE + lane0;
    for (int dy0 = 0; dy0 + GROUP <= SPAN; dy0 += GROUP)
      count_rows<Bytes, GROUP>(pixel, at + dy0 * STRIDE, counts + dy0, lane0);
    constexpr int LAST = SPAN - SPAN % GROUP;
    count_rows<Bytes, SPAN % GROUP>(pixel, at + LAST * STRIDE, counts + LAST, lane0);
  }
  for (auto& row : counts) row[LANES - 1] = 0;  // dx = RANGE + 1: out of range

  Signed most = {};
  for (const auto& row : counts)
    for (int lane0 = 0; lane0 < LANES; lane0 += N) {
      Signed c;
      memcpy(&c, &row[lane0], N);
      Signed more = Signed(c > most);
      most = (most & ~more) | (c & more);
    }
  int8_t best_count = 0;
  for (int i = 0; i < N; i++)
    if (most[i] > best_count) best_count = most[i];

  Words first = Words{} + NONE;
  const Signed wanted = Signed{} + best_count;
  for (int dy = 0; dy < SPAN; dy++)
    for (int lane0 = 0; lane0 < LANES; lane0 += N) {
      Signed c;
      memcpy(&c, &counts[dy][lane0], N);
      Words equal = __builtin_convertvector(Signed(c == wanted), Words);
      Words rank;
      memcpy(&rank, &vector_order.rank[dy][lane0], sizeof rank);
      Words key = (rank & equal) | ((Words{} + NONE) & ~equal);
      Words less = Words(key < first);
      first = (first & ~less) | (key & less);
    }
  int16_t r = NONE;
  for (int i = 0; i < N; i++)
    if (first[i] < r) r = first[i];
  return ZmbvCompactMatch{vector_order.v[r], PIXELS - best_count};
}

COUNT_UNCHECKED ZmbvCompactMatch count_narrow(const uint8_t* block, const uint8_t* origin) {
  return count_every_vector<Bytes16, Signed16, Words16>(block, origin);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) COUNT_UNCHECKED ZmbvCompactMatch count_wide(const uint8_t* block,
                                                                            const uint8_t* origin) {
  return count_every_vector<Bytes32, Signed32, Words32>(block, origin);
}
bool have_wide() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
ZmbvCompactMatch count_wide(const uint8_t* block, const uint8_t* origin) {
  return count_narrow(block, origin);
}
bool have_wide() { return false; }
#endif

}  // namespace

ZmbvCompactMatch zmbv_compact_search(const uint8_t* frame8, const uint8_t* padded, int x, int y,
                                     const ZmbvCompactVector* candidates, int candidate_count) {
  const uint8_t* block = frame8 + y * WIDTH + x;
  BlockRows rows;
  for (int i = 0; i < PAIRS; i++) rows.pair[i] = two_rows(block + 2 * i * WIDTH, WIDTH);
  const uint8_t* origin = padded + (y + PAD) * STRIDE + x + PAD;
  ZmbvCompactMatch best{{0, 0}, block_cost(rows, origin, PIXELS + 1)};
  for (int i = 0; i < candidate_count && best.cost > 0; i++) {
    ZmbvCompactVector v = candidates[i];
    int c = block_cost(rows, origin + v.dy * STRIDE + v.dx, best.cost);
    if (c < best.cost) best = {v, c};
  }
  if (best.cost == 0) return best;
  volatile uint8_t reach =
      origin[-RANGE * STRIDE - RANGE] | origin[REACH_ROWS * STRIDE + REACH_COLUMNS];  // the count's
  (void)reach;
  ZmbvCompactMatch any = width_asked.load(std::memory_order_relaxed) == 32 && have_wide()
                             ? count_wide(block, origin)
                             : count_narrow(block, origin);
  return any.cost < best.cost ? any : best;
}

void zmbv_compact_search_set_width(int bytes) { width_asked.store(bytes == 16 ? 16 : 32); }
