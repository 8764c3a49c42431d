// -o FILE through the real binary: the name keeps what it is. A link leads
// to the file that is written, a FIFO, a terminal or a device is written
// directly and never renamed over, and a file keeps its mode, owner, names
// and attributes; a write that fails leaves it as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <string>
#include <vector>

#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "harness/as_unprivileged_user.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

namespace fs = std::filesystem;

struct stat statusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::string linkTarget(const std::string& path) {
  std::error_code failed;
  return fs::read_symlink(path, failed).string();
}

// The names in the folder, so a work file left behind shows.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What `export` writes to standard output, which -o must put in the file.
std::string exported(const TempFolder& folder) {
  const ProcessResult result = runLodewise({"-C", folder.path(), "export"});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OutputFile, ALinkIsFollowedToTheFileItLeadsToAndStaysALink) {
  struct Case {
    std::string name;
    std::function<void(const TempFolder&)> make;
    std::string link;  // the name given to -o
    std::string file;  // the file it leads to
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {"a link to a file of mode 0640",
       [](const TempFolder& f) {
         f.writeFile("real.csv", "old\n");
         ::chmod(f.pathOf("real.csv").c_str(), 0640);
         fs::create_symlink("real.csv", f.pathOf("link.csv"));
       },
       "link.csv", "real.csv", {"export"}},
      {"a link to a file not there yet",
       [](const TempFolder& f) { fs::create_symlink("made.csv", f.pathOf("link.csv")); }, "link.csv", "made.csv",
       {"export"}},
      {"a chain of links into a folder",
       [](const TempFolder& f) {
         fs::create_directory(f.pathOf("sub"));
         f.writeFile("sub/real.csv", "old\n");
         fs::create_symlink("sub/real.csv", f.pathOf("first"));
         fs::create_symlink("first", f.pathOf("second"));
       },
       "second", "sub/real.csv", {"export"}},
      {"a link in a folder, relative to it",
       [](const TempFolder& f) {
         fs::create_directory(f.pathOf("sub"));
         f.writeFile("real.txt", "old\n");
         fs::create_symlink("../real.txt", f.pathOf("sub/link.txt"));
       },
       "sub/link.txt", "real.txt", {"report", "T-100"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    c.make(folder);
    const std::string target = linkTarget(folder.pathOf(c.link));
    const bool existed = folder.exists(c.file);
    const mode_t mode = existed ? statusOf(folder.pathOf(c.file)).st_mode : 0;
    std::vector<std::string> arguments{"-C", folder.path()};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProcessResult expected = runLodewise(arguments);
    arguments.insert(arguments.end(), {"-o", folder.pathOf(c.link)});

    const ProcessResult result = runLodewise(arguments);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_TRUE(S_ISLNK(statusOf(folder.pathOf(c.link)).st_mode)) << c.name << ": the link was replaced";
    EXPECT_EQ(linkTarget(folder.pathOf(c.link)), target) << c.name;
    ASSERT_TRUE(folder.exists(c.file)) << c.name;
    EXPECT_EQ(folder.readFile(c.file), expected.out) << c.name;
    if (existed) {
      EXPECT_EQ(statusOf(folder.pathOf(c.file)).st_mode, mode) << c.name;
    }
  }
}

// Bytes from a descriptor until `size` have come or none come for a while.
std::string readFrom(int fd, std::size_t size) {
  std::string got;
  pollfd ready{fd, POLLIN, 0};
  while (got.size() < size && ::poll(&ready, 1, 2000) == 1) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(OutputFile, OntoAFifoItsReaderGetsTheOutputAndTheFifoStays) {
  TempFolder folder;
  writeSmallFleet(folder);
  const std::string fifo = folder.pathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader, there before the program starts; opened for writing too, so
  // that it never sees an end before the program has written.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", fifo});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string expected = exported(folder);
  EXPECT_EQ(readFrom(reader, expected.size()), expected);
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(statusOf(fifo).st_mode));
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"del.dat", "pipe", "trucknum.dat"}));
}

// A full device refuses every write: the failure is the device's own, and
// the node stays the device. As root, a rename over the node would succeed,
// so root's run writes to a node of the test's own folder (the same device
// as /dev/full), which a fault could replace without harm; a plain user
// cannot make one and writes to /dev/full itself.
TEST(OutputFile, ADeviceIsWrittenDirectlyAndNeverRenamedOver) {
  TempFolder folder;
  writeSmallFleet(folder);
  struct Device {
    std::string name;
    unsigned minor;  // of major 1: the memory devices
    int status;
    std::string reason;
  };
  const std::vector<Device> devices = {{"full", 7, 1, "No space left on device"}, {"null", 3, 0, ""}};
  auto expectWrittenDirectly = [&](const Device& device, const std::string& node) {
    const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", node});
    EXPECT_EQ(result.status, device.status) << node;
    EXPECT_EQ(result.err, device.status == 0 ? "" : "lodewise: cannot write " + node + ": " + device.reason + "\n");
    const struct stat after = statusOf(node);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << node << " is no longer a device";
    EXPECT_EQ(after.st_rdev, makedev(1, device.minor)) << node;
  };
  for (const Device& device : devices) {
    const std::string own = folder.pathOf(device.name);
    const bool made = ::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, device.minor)) == 0;
    expectWrittenDirectly(device, made ? own : "/dev/" + device.name);
  }
  asUnprivilegedUser({&folder}, [&] {
    for (const Device& device : devices) expectWrittenDirectly(device, "/dev/" + device.name);
  });
  const std::vector<std::string> names = namesIn(folder.path());
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".new"); }));
}

TEST(OutputFile, OntoATerminalItIsWrittenDirectly) {
  TempFolder folder;
  writeSmallFleet(folder);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  // Raw, so the bytes arrive as they were written; held open, so the
  // terminal does not hang up when the program closes it.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

  const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", terminal});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string expected = exported(folder);
  EXPECT_EQ(readFrom(master, expected.size()), expected);
  EXPECT_TRUE(S_ISCHR(statusOf(terminal).st_mode));
  ::close(slave);
  ::close(master);
}

// The file under the name stays that file, or one like it in every way: its
// mode, owner and group, its other names, its extended attributes.
TEST(OutputFile, AnExistingFileKeepsItsModeOwnerNamesAndAttributes) {
  struct Case {
    std::string name;
    std::function<bool(const TempFolder&)> make;  // false: the system cannot make it
    bool sameInode;  // rewritten in place, not replaced
  };
  const std::vector<Case> cases = {
      {"one name, mode 0600",
       [](const TempFolder& f) {
         f.writeFile("out", "old\n");
         return ::chmod(f.pathOf("out").c_str(), 0600) == 0;
       },
       false},
      {"a second name, mode 0600",
       [](const TempFolder& f) {
         f.writeFile("out", "old content, longer than nothing\n");
         return ::chmod(f.pathOf("out").c_str(), 0600) == 0 && ::link(f.pathOf("out").c_str(), f.pathOf("other").c_str()) == 0;
       },
       true},
      {"an extended attribute",
       [](const TempFolder& f) {
         f.writeFile("out", "old\n");
         return ::setxattr(f.pathOf("out").c_str(), "user.lodewise", "kept", 4, 0) == 0;
       },
       true},
      {"another user's file, mode 0604 (as root)",
       [](const TempFolder& f) {
         f.writeFile("out", "old\n");
         return runningAsRoot() && ::chown(f.pathOf("out").c_str(), 65534, 65534) == 0 &&
                ::chmod(f.pathOf("out").c_str(), 0604) == 0;
       },
       false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    if (!c.make(folder)) {
      std::printf("left out, as this system cannot make it: %s\n", c.name.c_str());
      continue;
    }
    const struct stat before = statusOf(folder.pathOf("out"));
    const bool hadAttribute = ::getxattr(folder.pathOf("out").c_str(), "user.lodewise", nullptr, 0) > 0;
    const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", folder.pathOf("out")});
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    const struct stat after = statusOf(folder.pathOf("out"));
    EXPECT_EQ(folder.readFile("out"), exported(folder)) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.name;
    EXPECT_EQ(after.st_nlink, before.st_nlink) << c.name;
    if (c.sameInode) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    }
    if (folder.exists("other")) {
      EXPECT_EQ(folder.readFile("other"), folder.readFile("out")) << c.name;
    }
    char value[16] = {};
    if (hadAttribute) {
      EXPECT_EQ(::getxattr(folder.pathOf("out").c_str(), "user.lodewise", value, sizeof value - 1), 4) << c.name;
      EXPECT_STREQ(value, "kept") << c.name;
    }
    EXPECT_FALSE(folder.exists(".out.new")) << c.name;
  }
}

// Permission bits stop a plain user: what it may not write stays as it is,
// and what it may write is written, even where it may not make a new file.
TEST(OutputFile, APlainUserWritesWhatItMayAndNothingElse) {
  TempFolder folder;
  writeSmallFleet(folder);
  // A folder others may write, holding root's file that others may write:
  // the owner of a new file could not be made root's again.
  TempFolder shared;
  ::chmod(shared.path().c_str(), 0777);
  shared.writeFile("roots.csv", "old\n");
  ::chmod(shared.pathOf("roots.csv").c_str(), 0666);
  const struct stat rootsBefore = statusOf(shared.pathOf("roots.csv"));

  asUnprivilegedUser({&folder}, [&] {
    folder.writeFile("protected.csv", "old\n");
    ::chmod(folder.pathOf("protected.csv").c_str(), 0444);
    fs::create_directory(folder.pathOf("closed"));
    folder.writeFile("closed/own.csv", "old\n");
    ::chmod(folder.pathOf("closed").c_str(), 0555);
    const std::string expected = exported(folder);

    struct Case {
      std::string path;
      int status;
      std::string error;  // after "lodewise: cannot write PATH: "
      std::string content;
    };
    const std::vector<Case> cases = {
        {folder.pathOf("protected.csv"), 1, "Permission denied", "old\n"},
        {folder.pathOf("closed/own.csv"), 0, "", expected},
        {shared.pathOf("roots.csv"), 0, "", expected},
        {folder.pathOf("closed"), 1, "Is a directory", ""},
    };
    for (const Case& c : cases) {
      const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", c.path});
      EXPECT_EQ(result.status, c.status) << c.path << ": " << result.err;
      EXPECT_EQ(result.err, c.error.empty() ? "" : "lodewise: cannot write " + c.path + ": " + c.error + "\n");
      if (!c.content.empty()) {
        EXPECT_EQ(readAll(c.path), c.content) << c.path;
      }
    }
    EXPECT_EQ(statusOf(folder.pathOf("protected.csv")).st_mode & 07777, 0444u);
    ::chmod(folder.pathOf("closed").c_str(), 0755);
  });
  const struct stat rootsAfter = statusOf(shared.pathOf("roots.csv"));
  EXPECT_EQ(rootsAfter.st_uid, rootsBefore.st_uid);
  EXPECT_EQ(rootsAfter.st_mode, rootsBefore.st_mode);
  EXPECT_EQ(namesIn(shared.path()), std::vector<std::string>{"roots.csv"});
}

// A file-size limit below the output's size: the write fails part way, and
// the file under the name is the old one, whole, whichever way it is written.
TEST(OutputFile, AWriteThatFailsLeavesTheFileAsItWas) {
  struct Case {
    std::string name;
    std::function<void(const TempFolder&)> make;
  };
  const std::string old(300, 'o');
  const std::vector<Case> cases = {
      {"a new file", [](const TempFolder&) {}},
      {"a file of one name", [&](const TempFolder& f) { f.writeFile("out", old); }},
      {"a file of two names",
       [&](const TempFolder& f) {
         f.writeFile("out", old);
         ::link(f.pathOf("out").c_str(), f.pathOf("other").c_str());
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    c.make(folder);
    const std::vector<std::string> namesBefore = namesIn(folder.path());
    RunOptions options;
    options.fileSizeLimit = 1000;  // the export is some 2 KB
    const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", folder.pathOf("out")}, options);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, "lodewise: cannot write " + folder.pathOf("out") + ": File too large\n") << c.name;
    EXPECT_EQ(namesIn(folder.path()), namesBefore) << c.name << ": a file was left or lost";
    if (folder.exists("out")) {
      EXPECT_EQ(folder.readFile("out"), old) << c.name;
    }
    if (folder.exists("other")) {
      EXPECT_EQ(folder.readFile("other"), old) << c.name;
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
