// fleet and export whose output is not taken (lodewise export | less, the
// pager not paging): a save meanwhile takes the data lock without waiting,
// and what they write, totals and all, is still of the file as it stood
// when they began. Where no unnamed file can be made for their copy, they
// hold the lock instead, and the save waits until their output is taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_lodewise.h"
#include "core/truck_record.h"
#include "harness/data_lock_probe.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

std::string trucks(int count, int firstNumber) {
  std::string bytes;
  for (int n = firstNumber; n < firstNumber + count; ++n) {
    TruckRecord record;
    record.truckNumber = "T" + std::to_string(n % 997);  // numbers out of record order
    record.milesPerWeek = static_cast<float>(n);
    record.fuelMileage = 6;
    record.fuelPrice = 4;
    record.loadedPayPerMile = 2;
    bytes += record.encode();
  }
  return bytes;
}

// lodewise with its standard output into a pipe that is not read until it is full.
class BlockedReader {
 public:
  BlockedReader(const std::vector<std::string>& arguments, const std::string& tmpdir) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string binary = lodewiseBinary();
    std::vector<std::string> environment = lodewiseEnvironment({"TMPDIR=" + tmpdir});
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& assignment : environment) envp.push_back(assignment.data());
    envp.push_back(nullptr);
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execve(binary.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~BlockedReader() {
    if (out_ >= 0) ::close(out_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  BlockedReader(const BlockedReader&) = delete;
  BlockedReader& operator=(const BlockedReader&) = delete;

  // True once the pipe is full: the program waits on its reader.
  bool waitUntilBlocked() {
    const int capacity = ::fcntl(out_, F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int waiting = 0;
      if (::ioctl(out_, FIONREAD, &waiting) == 0 && waiting >= capacity) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Everything it writes, and its exit status.
  std::string takeOutput(int& status) {
    std::string output;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    int raw = 0;
    ::waitpid(child_, &raw, 0);
    child_ = -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return output;
  }

 private:
  pid_t child_ = -1;
  int out_ = -1;
};

TEST(BlockedReader, ItsOutputIsOfTheFileAsItBeganWhateverASaveMeanwhileDoes) {
  TempFolder folder;
  TempFolder temporaries;
  const std::string before = trucks(3000, 1);
  // A purge in place: the first records gone, the rest moved up, the file cut.
  const std::string purged = before.substr(700 * TruckRecord::kSize, 1500 * TruckRecord::kSize);
  struct Case {
    std::string name;
    std::vector<std::string> command;
    std::string tmpdir;
    bool saveCanLock;
  } cases[] = {
      {"fleet", {"fleet", "--format", "csv"}, temporaries.path(), true},
      {"fleet by net", {"fleet", "--format", "csv", "--sort", "net"}, temporaries.path(), true},
      {"export", {"export"}, temporaries.path(), true},
      {"fleet, no temporary folder", {"fleet", "--format", "csv"}, temporaries.path() + "/missing", false},
      {"export, no temporary folder", {"export", "--format", "json"}, temporaries.path() + "/missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.writeFile("trucknum.dat", before);
    std::vector<std::string> arguments{"-C", folder.path()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProcessResult expected = runLodewise(arguments);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_GT(expected.out.size(), 256u * 1024) << "the output must fill the pipe";

    BlockedReader reader(arguments, c.tmpdir);
    ASSERT_TRUE(reader.waitUntilBlocked());
    EXPECT_EQ(aSaveCanLock(folder.pathOf("trucknum.dat")), c.saveCanLock);
    if (c.saveCanLock) folder.writeFile("trucknum.dat", purged);
    int status = -1;
    const std::string output = reader.takeOutput(status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(output == expected.out) << "the output mixes two states of the file";
  }
}

}  // namespace
}  // namespace lodewise::testing
