// A mark goes into del.dat whole or not at all, whenever the program dies:
// killed or cut off in the middle of any step of the mark (a write half
// done included), del.dat holds the marks it held, or those and the new
// one; never part of a number, which would name another truck ("12" torn to
// "1" marks truck 1).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/temp_folder.h"
#include "store/deletion_list.h"
#include "store/posix_file_system.h"

namespace lodewise::testing {
namespace {

// The process dying: no handler of the program's catches it.
struct Crash {};

// Passes everything on to the folder's files, and dies at the chosen step
// that changes something (a write dies with its first byte written: "12"
// becomes "1").
class DyingFileSystem final : public FileSystem {
 public:
  DyingFileSystem(PosixFileSystem& inner, int dieAt) : inner_(inner), dieAt_(dieAt) {}

  // Counts a step; true when the process dies at it.
  bool diesNow() { return ++steps_ == dieAt_; }
  int steps() const { return steps_; }

  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override {
    if (mode == OpenMode::createNew && diesNow()) throw Crash{};
    return std::make_unique<DyingFile>(*this, inner_.open(name, mode));
  }
  std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) override {
    if (diesNow()) throw Crash{};
    return std::make_unique<DyingFile>(*this, inner_.createNew(name, permissions));
  }
  bool exists(std::string_view name) override { return inner_.exists(name); }
  void remove(std::string_view name) override {
    if (diesNow()) throw Crash{};
    inner_.remove(name);
  }
  void rename(std::string_view from, std::string_view to) override {
    if (diesNow()) throw Crash{};
    inner_.rename(from, to);
  }
  void syncFolder() override {
    if (diesNow()) throw Crash{};
    inner_.syncFolder();
  }
  void syncFolderOf(std::string_view name) override {
    if (diesNow()) throw Crash{};
    inner_.syncFolderOf(name);
  }
  std::optional<FileStatus> statusOf(std::string_view name) override { return inner_.statusOf(name); }
  std::optional<FileStatus> entryStatusOf(std::string_view name) override { return inner_.entryStatusOf(name); }
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override {
    return inner_.namesStartingWith(prefix, near);
  }
  std::uint32_t processUser() override { return inner_.processUser(); }

 private:
  class DyingFile final : public File {
   public:
    DyingFile(DyingFileSystem& owner, std::unique_ptr<File> inner) : owner_(owner), inner_(std::move(inner)) {}
    std::uint64_t size() override { return inner_->size(); }
    std::string readAt(std::uint64_t offset, std::size_t length) override { return inner_->readAt(offset, length); }
    void writeAt(std::uint64_t offset, std::string_view bytes) override {
      if (owner_.diesNow()) {
        inner_->writeAt(offset, bytes.substr(0, 1));
        throw Crash{};
      }
      inner_->writeAt(offset, bytes);
    }
    void truncate(std::uint64_t length) override {
      if (owner_.diesNow()) throw Crash{};
      inner_->truncate(length);
    }
    void sync() override {
      if (owner_.diesNow()) throw Crash{};
      inner_->sync();
    }
    bool writable() const override { return inner_->writable(); }
    FileStatus status() override { return inner_->status(); }
    bool takeAttributesOf(const FileStatus& like) override { return inner_->takeAttributesOf(like); }

   private:
    DyingFileSystem& owner_;
    std::unique_ptr<File> inner_;
  };

  PosixFileSystem& inner_;
  int dieAt_;
  int steps_ = 0;
};

std::vector<float> marksIn(FileSystem& files) {
  std::vector<float> marks;
  DeletionMarkReader reader(files);
  while (const auto mark = reader.next()) marks.push_back(*mark);
  return marks;
}

TEST(MarkCrashTest, AMarkCutOffAtAnyStepLeavesTheOldMarksOrTheNewOnesNeverAPart) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::vector<float> marksBefore;
  };
  const Case cases[] = {
      {"a list of earlier marks", "3\r\n", {3}},
      {"a list whose last line lost its end", "3", {3}},
      {"no list yet", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps of one mark that goes well.
    int steps = 0;
    {
      TempFolder folder;
      folder.writeFile("trucknum.dat", std::string(118 * 12, 'x'));
      if (c.before) folder.writeFile("del.dat", *c.before);
      PosixFileSystem posix(folder.path());
      DyingFileSystem counting(posix, 0);
      appendDeletionMark(counting, 12);
      steps = counting.steps();
    }
    ASSERT_GT(steps, 2);
    std::vector<float> marksAfter = c.marksBefore;
    marksAfter.push_back(12);
    for (int dieAt = 1; dieAt <= steps; ++dieAt) {
      SCOPED_TRACE("dies at step " + std::to_string(dieAt) + " of " + std::to_string(steps));
      TempFolder folder;
      folder.writeFile("trucknum.dat", std::string(118 * 12, 'x'));
      if (c.before) folder.writeFile("del.dat", *c.before);
      PosixFileSystem posix(folder.path());
      DyingFileSystem dying(posix, dieAt);
      EXPECT_THROW(appendDeletionMark(dying, 12), Crash);
      if (!folder.exists("del.dat")) {
        EXPECT_FALSE(c.before.has_value()) << "the list of marks is gone";
        continue;
      }
      const std::vector<float> marks = marksIn(posix);
      EXPECT_TRUE(marks == c.marksBefore || marks == marksAfter) << folder.readFile("del.dat");
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
