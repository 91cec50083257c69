// The per-process scratch folder: where it is made, that it is one folder for the whole
// process, that two processes never share one, and who removes it; whole files read back as
// written. Fresh processes come from a small probe program (TEMP_FILES_PROBE).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the probe with the given environment words; returns the folder it printed.
std::string probe(const std::string& environment) {
  std::string command = environment + " " TEMP_FILES_PROBE;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  char line[4096] = {};
  std::string dir = std::fgets(line, sizeof line, p) ? line : "";
  EXPECT_EQ(pclose(p), 0) << command;
  if (!dir.empty() && dir.back() == '\n') dir.pop_back();
  return dir;
}

TEST(TempFiles, OneFolderForTheProcessUnderTmpdir) {
  const std::string& dir = test_temp_dir();
  EXPECT_EQ(&test_temp_dir(), &dir);
  EXPECT_TRUE(fs::path(dir).is_absolute()) << dir;
  EXPECT_TRUE(fs::is_directory(dir)) << dir;
  const char* base = std::getenv("TMPDIR");
  std::string parent = fs::absolute(base && *base ? base : "/tmp").string();
  EXPECT_EQ(fs::path(dir).parent_path().string(), parent);
  EXPECT_EQ(fs::path(dir).filename().string().rfind("demo_test_support_", 0), 0u) << dir;
  EXPECT_EQ(test_temp_path("a/b.txt"), dir + "/a/b.txt");
}

TEST(TempFiles, TempFileHoldsTheBytes) {
  std::string path = test_temp_file("bytes.bin", {0, 255, 'x'});
  EXPECT_EQ(path, test_temp_path("bytes.bin"));
  EXPECT_EQ(fs::file_size(path), 3u);
  path = test_temp_file("empty.bin", {});
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(write_bytes(test_temp_path("no/such/folder.bin"), {1}));
}

TEST(TempFiles, WholeFilesReadBackAsWritten) {
  std::vector<uint8_t> bytes(200000);  // past the reader's 64 KiB buffer, with every byte value
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 7 + i / 256);
  std::string path = test_temp_file("whole.bin", bytes);
  std::vector<uint8_t> back = {1, 2};
  EXPECT_TRUE(read_bytes(path, &back));
  EXPECT_TRUE(back == bytes);
  EXPECT_TRUE(read_bytes(path) == bytes);
  EXPECT_EQ(read_text(test_temp_file("text.txt", {'a', '\r', '\n', 0, 'b'})), std::string("a\r\n\0b", 5));

  back = {1};
  EXPECT_TRUE(read_bytes(test_temp_file("empty.bin", {}), &back)) << "an empty file is read";
  EXPECT_TRUE(back.empty());
  back = {1};
  EXPECT_FALSE(read_bytes(test_temp_path("missing.bin"), &back));
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(read_bytes(test_temp_path("missing.bin")).empty());
  EXPECT_EQ(read_text(test_temp_path("missing.bin")), "");
  EXPECT_FALSE(read_bytes(test_temp_dir(), &back)) << "a folder opens but does not read";
}

TEST(TempFiles, EachProcessMakesItsOwnAndRemovesIt) {
  std::string tmpdir = "TMPDIR='" + test_temp_dir() + "'";
  std::string first = probe(tmpdir), second = probe(tmpdir);
  std::string prefix = test_temp_dir() + "/demo_temp_files_probe_";
  EXPECT_EQ(first.rfind(prefix, 0), 0u) << first;
  EXPECT_EQ(second.rfind(prefix, 0), 0u) << second;
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first)) << "removed when its process ended";
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::is_directory(test_temp_dir())) << "another process's end leaves ours";

  std::string fallback = probe("TMPDIR=");
  EXPECT_EQ(fallback.rfind("/tmp/demo_temp_files_probe_", 0), 0u) << fallback;
  EXPECT_FALSE(fs::exists(fallback));
}

TEST(TempFiles, KeptOnRequest) {
  std::string kept = probe("TMPDIR='" + test_temp_dir() + "' DEMO_KEEP_TEST_FILES=1");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(fs::exists(kept + "/probe.txt"));
}

TEST(TempFiles, AForkedChildLeavesItsParentsFolder) {
  const std::string& dir = test_temp_dir();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) std::exit(0);  // a normal end: static clean-up runs in the child
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
