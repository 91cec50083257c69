// Files the program opens on the host: a data file and the recording through the DOS service,
// the files it writes beside them (DEMO_AUDIO, DEMO_STATS) through host_open_file. Only regular files (and,
// where a caller asks, devices) are kept; a FIFO, a folder, a socket or a device in place of one is refused
// at once, without waiting for a writer or a reader, and the DOS service's failure hook is told why.
#include "platform/host_files.h"
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace fs = std::filesystem;

namespace {

struct Told {
  std::string dos, host, reason;
};
std::vector<Told> told;
void remember(const char* dos, const char* host, const char* reason) { told.push_back({dos, host, reason}); }

// Runs an open on a thread of its own. One that still waits after two seconds is a FIFO's
// open waiting for a writer: the FIFO is opened from here to let it go, and the open counts as
// one that waited.
template <typename Result>
Result without_waiting(std::function<Result()> open, const std::string& fifo, bool* waited) {
  std::packaged_task<Result()> task(open);
  std::future<Result> done = task.get_future();
  std::thread thread(std::move(task));
  *waited = done.wait_for(std::chrono::seconds(2)) != std::future_status::ready;
  int other_end = -1;
  if (*waited) other_end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  thread.join();
  if (other_end >= 0) ::close(other_end);
  return done.get();
}

void make_socket(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);  // the socket file stays
}

}  // namespace

TEST(DosFiles, OnlyRegularFilesOpenForReading) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;  // null: it opens
  };
  const Case cases[] = {
      {"plain.raw",
       [](const std::string& p) {
         write_bytes(p, {1, 2, 3});
       },
       nullptr},
      {"empty.raw", [](const std::string& p) { write_bytes(p, {}); }, nullptr},
      {"linked.raw",
       [](const std::string& p) {
         write_bytes(p + ".target", {4});
         fs::create_symlink(p + ".target", p);
       },
       nullptr},
      {"fifo.raw", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "a FIFO, not a regular file"},
      {"folder.raw", [](const std::string& p) { fs::create_directories(p); }, "a folder, not a regular file"},
      {"zero.raw", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       "a device, not a regular file"},
      {"socket.raw", make_socket, "a socket, not a regular file"},
      {"missing.raw", [](const std::string&) {}, "No such file or directory"},
  };
  dos_set_open_failure_hook(remember);
  for (const Case& c : cases) {
    std::string host = test_temp_path(c.name);
    c.make(host);
    // An absolute DOS path, backslashes and all.
    std::string dos = host;
    for (char& ch : dos)
      if (ch == '/') ch = '\\';
    told.clear();
    bool waited = false;
    FILE* f = without_waiting<FILE*>([&] { return dos_fopen(dos.c_str(), "rb"); }, host, &waited);
    EXPECT_FALSE(waited) << c.name << ": the open waited";
    if (!c.reason) {
      EXPECT_NE(f, nullptr) << c.name;
      EXPECT_TRUE(told.empty()) << c.name;
    } else {
      EXPECT_EQ(f, nullptr) << c.name;
      ASSERT_EQ(told.size(), 1u) << c.name;
      EXPECT_EQ(told[0].dos, dos);
      EXPECT_EQ(told[0].host, host);
      EXPECT_EQ(told[0].reason, c.reason);
    }
    if (f) std::fclose(f);
  }
  dos_set_open_failure_hook(nullptr);
}

// A relative name is looked for beside the program, then in the current directory; the failure
// told is the one that is more than an absence (here the current directory's FIFO).
TEST(DosFiles, RelativeNameTellsTheFailureThatMatters) {
  std::string dir = test_temp_path("relative");
  fs::create_directories(dir);
  ASSERT_EQ(mkfifo((dir + "/only_here.wav").c_str(), 0644), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  dos_set_open_failure_hook(remember);
  told.clear();
  bool waited = false;
  FILE* f = without_waiting<FILE*>([] { return dos_fopen("ONLY_HERE.WAV", "rb"); }, dir + "/only_here.wav",
                                   &waited);
  FILE* g = dos_fopen("nowhere\\at_all.wav", "rb");
  dos_set_open_failure_hook(nullptr);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_FALSE(waited);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(g, nullptr);
  if (f) std::fclose(f);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].dos, "ONLY_HERE.WAV");
  EXPECT_EQ(told[0].host, dir + "/only_here.wav");  // matched without regard to case
  EXPECT_EQ(told[0].reason, "a FIFO, not a regular file");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  EXPECT_EQ(told[1].host,
            fs::path(self).parent_path().string() + "/nowhere/at_all.wav");  // beside the program
  EXPECT_EQ(told[1].reason, "No such file or directory");
}

// The files the program writes: a plain file is made (or emptied); a FIFO, with or without a
// reader, a folder and, unless the caller takes devices, a device are refused at once.
TEST(HostFiles, WritingKeepsOnlyTheKindsAsked) {
  std::string fifo = test_temp_path("out.fifo"), folder = test_temp_path("out_folder");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directories(folder);
  std::string plain = test_temp_path("out.txt");
  write_bytes(plain, {1, 2, 3, 4});
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  struct Case {
    std::string path;
    int kinds;
    bool reader;         // a reader holds the FIFO open
    const char* reason;  // null: it opens
  };
  const Case cases[] = {
      {plain, HOST_FILE_REGULAR, false, nullptr},
      {test_temp_path("new.txt"), HOST_FILE_REGULAR, false, nullptr},
      {fifo, HOST_FILE_REGULAR | HOST_FILE_DEVICE, false, "a FIFO, not a regular file"},
      {fifo, HOST_FILE_REGULAR | HOST_FILE_DEVICE, true, "a FIFO, not a regular file"},
      {folder, HOST_FILE_REGULAR | HOST_FILE_DEVICE, false, "a folder, not a regular file"},
      {"/dev/null", HOST_FILE_REGULAR, false, "a device, not a regular file"},
      {"/dev/null", HOST_FILE_REGULAR | HOST_FILE_DEVICE, false, nullptr},
      {"/dev/null", HOST_FILE_REGULAR | HOST_FILE_NULL, false, nullptr},
      {"/dev/zero", HOST_FILE_REGULAR | HOST_FILE_NULL, false, "a device, not a regular file"},
      {fifo, HOST_FILE_REGULAR | HOST_FILE_NULL, false, "a FIFO, not a regular file"},
      {test_temp_path("no/such/folder.txt"), HOST_FILE_REGULAR, false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    int reader = c.reader ? ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    int error = 0;
    bool waited = false;
    int fd = without_waiting<int>([&] { return host_open_file(c.path.c_str(), flags, c.kinds, &error); },
                                  c.path, &waited);
    EXPECT_FALSE(waited) << c.path;
    if (reader >= 0) ::close(reader);
    if (!c.reason) {
      EXPECT_GE(fd, 0) << c.path << ": " << host_file_error_text(error);
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "writes to what was kept may wait as usual";
    } else {
      EXPECT_EQ(fd, -1) << c.path;
      EXPECT_STREQ(host_file_error_text(error), c.reason) << c.path;
    }
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(fs::file_size(plain), 0u) << "a plain file is emptied as fopen's \"w\" does";
  EXPECT_TRUE(fs::is_regular_file(test_temp_path("new.txt")));
}

// The recording's file, through the DOS service: a plain file is made (or emptied), and so is
// nothing for the null device; a FIFO (with or without a reader), a folder, a socket or any
// other device cannot be created, at once, without waiting for a reader.
TEST(DosFiles, WritingMakesOnlyPlainFilesOrTheNullDevice) {
  std::string fifo = test_temp_path("rec.fifo"), folder = test_temp_path("rec_folder");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directories(folder);
  std::string plain = test_temp_path("rec_plain.avi"), made = test_temp_path("rec_made.avi");
  write_bytes(plain, {1, 2, 3, 4});
  std::string socket_path = test_temp_path("rec.socket");
  make_socket(socket_path);
  struct Case {
    std::string path;
    bool reader;  // a reader holds the FIFO open
    bool opens;
  };
  const Case cases[] = {
      {plain, false, true},        {made, false, true},         {"/dev/null", false, true},
      {fifo, false, false},        {fifo, true, false},         {folder, false, false},
      {socket_path, false, false}, {"/dev/full", false, false}, {"/dev/zero", false, false},
  };
  for (const Case& c : cases) {
    int reader = c.reader ? ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    std::string dos = c.path;
    for (char& ch : dos)
      if (ch == '/') ch = '\\';
    bool waited = false;
    FILE* f = without_waiting<FILE*>([&] { return dos_fopen(dos.c_str(), "wb"); }, c.path, &waited);
    EXPECT_FALSE(waited) << c.path << ": the open waited";
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(f != nullptr, c.opens) << c.path;
    if (f) {
      EXPECT_EQ(std::fwrite("abc", 1, 3, f), 3u) << c.path;
      EXPECT_EQ(std::fclose(f), 0) << c.path;
    }
  }
  EXPECT_EQ(read_bytes(plain), (std::vector<uint8_t>{'a', 'b', 'c'})) << "emptied, then written";
  EXPECT_EQ(read_bytes(made), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_TRUE(fs::is_fifo(fifo) && fs::is_directory(folder) && fs::is_socket(socket_path))
      << "left as they were";
}
