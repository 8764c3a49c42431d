/*
 * Replays each file of the seed corpus through the check whose target has the same name as the
 * folder the file lies in. The parameterised suite runs once for each entry of allChecks(), and a
 * plain test goes the other way, from the folders to the checks, so a mismatch on either side
 * fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "fuzz/fuzz_checks.h"

namespace lodewise::fuzz {

// Found by argument-dependent lookup, so it lives beside NamedCheck.
void PrintTo(const NamedCheck& named, std::ostream* os) { *os << named.target; }

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus{LODEWISE_FUZZ_CORPUS};

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusOf : public ::testing::TestWithParam<NamedCheck> {};

TEST_P(CorpusOf, EveryInputKeepsEveryPromise) {
  const NamedCheck& named = GetParam();
  const fs::path folder = kCorpus / std::string(named.target);
  // The ASSERT leaves the test here; the directory_iterator below would throw for a folder that
  // does not exist.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  bool any = false;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    any = true;
    // The try sits inside the loop so that one bad input is reported by file name and the rest
    // still run. Another type of exception ends the loop and is left to GoogleTest.
    try {
      named.check(contentOf(entry.path()));
    } catch (const CheckFailure& failure) {
      ADD_FAILURE() << entry.path().filename().string() << ": " << failure.what();
    }
  }
  // Without this, a folder that is there but empty would pass without a single check made.
  EXPECT_TRUE(any) << "no inputs in " << folder;
}

// The result becomes the end of the test's name, so targets must be unique and made of characters
// GoogleTest accepts there: letters, digits and underscores.
std::string targetName(const ::testing::TestParamInfo<NamedCheck>& target) {
  return std::string(target.param.target);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusOf, ::testing::ValuesIn(allChecks().begin(), allChecks().end()),
                         targetName);

// A folder without a check would be left out without a word.
TEST(FuzzCorpus, EveryFolderBelongsToATarget) {
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::any_of(allChecks().begin(), allChecks().end(),
                            [&](const NamedCheck& c) { return c.target == name; }))
        << "corpus folder " << name << " has no check";
  }
}

}  // namespace
}  // namespace lodewise::fuzz
