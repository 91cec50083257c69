// Standard input as the headless keyboard (platform/host_input.h), on real descriptors and the
// caller's clock: a flood without Esc is read one block at a time with a rest after each, so
// the loop around it waits rather than spins; end of input stops the reading; the first Esc,
// wherever it comes, is told once, and nothing is read after it.
#include "platform/host_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace {

// A pipe that holds `bytes` (its capacity raised to take them), the write side kept open
// unless `close_writer`.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe(const std::string& bytes, bool close_writer) {
    if (pipe(ends) != 0) return;
    fcntl(ends[1], F_SETPIPE_SZ, int(4 * HOST_INPUT_BLOCK));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    if (close_writer) close_writer_side();
  }
  ~Pipe() {
    close(ends[0]);
    close_writer_side();
  }
  void close_writer_side() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  int waiting() const {
    int n = -1;
    ioctl(ends[0], FIONREAD, &n);
    return n;
  }
};

const int BLOCK = int(HOST_INPUT_BLOCK);
const int REST = HOST_INPUT_REST_MS;

}  // namespace

// A flood: one block per read, then a rest in which nothing is read however much waits; then
// the next block. /dev/zero, which never ends, is read the same way.
TEST(HeadlessInput, FloodIsReadOneBlockPerRest) {
  Pipe p(std::string(3 * HOST_INPUT_BLOCK + 10, 'x'), false);
  ASSERT_EQ(p.waiting(), 3 * BLOCK + 10);
  HostInput input;
  host_input_begin(&input, p.ends[0]);
  EXPECT_TRUE(host_input_wanted(&input, 1000));
  EXPECT_FALSE(host_input_read(&input, 1000));
  EXPECT_EQ(p.waiting(), 2 * BLOCK + 10) << "one block taken";
  for (int t : {1000, 1001, 1000 + REST - 1}) {
    EXPECT_FALSE(host_input_wanted(&input, t)) << "resting at " << t;
    EXPECT_FALSE(host_input_read(&input, t));
    EXPECT_EQ(p.waiting(), 2 * BLOCK + 10) << "nothing read while resting, at " << t;
  }
  EXPECT_TRUE(host_input_wanted(&input, 1000 + REST));
  host_input_read(&input, 1000 + REST);
  EXPECT_EQ(p.waiting(), BLOCK + 10);
  host_input_read(&input, 1000 + 2 * REST);
  host_input_read(&input, 1000 + 3 * REST);  // the last 10 bytes: not a full block, no rest
  EXPECT_EQ(p.waiting(), 0);
  EXPECT_TRUE(host_input_wanted(&input, 1000 + 3 * REST)) << "a short read waits for more at once";
  EXPECT_TRUE(input.open);

  int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  host_input_begin(&input, zero);
  for (int pass = 0; pass < 3; pass++) {
    int64_t t = 5000 + pass * REST;
    EXPECT_FALSE(host_input_read(&input, t));
    EXPECT_FALSE(host_input_wanted(&input, t)) << "/dev/zero is a flood: the loop waits";
    EXPECT_FALSE(host_input_wanted(&input, t + REST - 1));
    EXPECT_TRUE(input.open);
  }
  close(zero);
}

// End of input, whatever came before it, ends the reading for good.
TEST(HeadlessInput, EndOfInputStopsTheReading) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""}, {"a few bytes", "abc"}, {"a block and a bit", std::string(BLOCK + 3, 'z')}};
  for (const Case& c : cases) {
    Pipe p(c.bytes, true);
    HostInput input;
    host_input_begin(&input, p.ends[0]);
    int64_t t = 0;
    for (int reads = 0; input.open && reads < 10; reads++, t += REST)
      EXPECT_FALSE(host_input_read(&input, t));
    EXPECT_FALSE(input.open) << c.what;
    EXPECT_FALSE(host_input_wanted(&input, t + 1000000)) << c.what;
  }
  int null = open("/dev/null", O_RDONLY);
  HostInput input;
  host_input_begin(&input, null);
  EXPECT_FALSE(host_input_read(&input, 0));
  EXPECT_FALSE(host_input_wanted(&input, 1000000)) << "/dev/null";
  close(null);
}

// The first Esc byte is told once, at the read that holds it; the input is not read after it,
// so that a flood of Esc bytes costs one press and one read.
TEST(HeadlessInput, FirstEscIsToldOnceAndEndsTheReading) {
  struct Case {
    const char* what;
    std::string bytes;
    int reads_before;  // reads that hold no Esc
  };
  const Case cases[] = {
      {"alone", "\x1b", 0},
      {"among others",
       "ab\x1b"
       "cd",
       0},
      {"a flood of them", std::string(3 * HOST_INPUT_BLOCK, '\x1b'), 0},
      {"after a block without", std::string(HOST_INPUT_BLOCK, 'q') + "\x1b", 1},
      {"at a block's last byte", std::string(HOST_INPUT_BLOCK - 1, 'q') + "\x1b" + "rest", 0},
  };
  for (const Case& c : cases) {
    Pipe p(c.bytes, false);
    HostInput input;
    host_input_begin(&input, p.ends[0]);
    int64_t t = 0;
    for (int i = 0; i < c.reads_before; i++, t += REST) EXPECT_FALSE(host_input_read(&input, t)) << c.what;
    EXPECT_TRUE(host_input_read(&input, t)) << c.what;
    int left = p.waiting();
    for (int64_t later : {t, t + REST, t + 100 * REST}) {
      EXPECT_FALSE(host_input_wanted(&input, later)) << c.what;
      EXPECT_FALSE(host_input_read(&input, later)) << c.what << ": told again";
    }
    EXPECT_EQ(p.waiting(), left) << c.what << ": read after the Esc";
  }
}
