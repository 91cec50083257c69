// The golden trace: the whole show's passes now, folded per scene (pass_hashes --trace), against
// the record kept in tests/golden/show_trace.txt. Each scene whose passes, frames, palettes or
// sound moved is named, with what moved; a trace that cannot be made fails, never skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/temp_files.h"

namespace {

// The lines of a text that are not comments.
std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// What differs between two scene lines ("scene S passes N frame F palette P sound A").
std::string moved(const std::string& kept, const std::string& now) {
  std::istringstream a(kept), b(now);
  std::string what, wa, wb;
  while (a >> wa && b >> wb) {
    std::string name = wa, va, vb;
    b >> vb;
    a >> va;
    if (va != vb) what += " " + name;
  }
  return what.empty() ? " the line's form" : what;
}

}  // namespace

TEST(GoldenTrace, TheShowIsWhatTheTraceKept) {
  std::string now;
  FILE* pipe = popen(PASS_HASHES " --trace", "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) now.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pass_hashes --trace failed";
  const std::string kept = read_text(GOLDEN_TRACE);
  ASSERT_FALSE(kept.empty()) << "no golden trace at " GOLDEN_TRACE;

  const std::vector<std::string> a = records(kept), b = records(now);
  ASSERT_FALSE(b.empty()) << "pass_hashes --trace printed no scene";
  EXPECT_EQ(a.size(), b.size()) << "the trace holds another number of scenes";
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    EXPECT_EQ(a[i], b[i]) << "moved:" << moved(a[i], b[i])
                          << "\n(a change meant to move it: cmake --build build --target golden_trace, then "
                             "review the file's diff)";
  EXPECT_EQ(kept, now) << "the trace's text differs (its comment lines)";
}
