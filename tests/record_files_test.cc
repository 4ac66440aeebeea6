// Record files read a few at a time: handed on in file order, the first one piece by piece
// as it is read, the files read ahead keeping no more than they may; a failure on any
// thread stops them all.
#include "report/record_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "base/failure.h"
#include "record_builder.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;

// Counts the intervals that reach it.
class Count : public RecordSink {
 public:
  std::size_t startRun(const StartLine&, const std::string&) override { return 0; }
  void interval(std::size_t, const IntervalLine&) override { ++intervals; }
  void end(std::size_t, const EndLine&) override {}
  std::size_t intervals = 0;
};

// "F<i>", piece by piece: GCC 12 at -O3 warns of a "F" + std::string falsely.
std::string fileName(std::size_t i) {
  std::string name = "F";
  name += std::to_string(i);
  return name;
}

// A record of `seconds` intervals, a bad line last.
std::string record(const std::string& name, int seconds) {
  const std::string line = intervalLine(name, at(1), {900});
  const std::string first = recordTimeText(at(1));
  const std::string second = recordTimeText(at(2));
  std::string bytes = startLine(name, at(0.5));
  for (int s = 1; s <= seconds; ++s) {
    std::string next = line;
    next.replace(next.find(second), second.size(), recordTimeText(at(s + 1)));
    next.replace(next.find(first), first.size(), recordTimeText(at(s)));
    bytes += next;
  }
  return bytes + "bad\n";
}

class ReadAll : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tav49-record-files-" + std::to_string(std::random_device()()));
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Files F0, F1, ... of these many intervals each.
  void write(const std::vector<int>& seconds) {
    for (std::size_t i = 0; i < seconds.size(); ++i) {
      const std::string name = fileName(i);
      std::ofstream((folder_ / (name + ".jsonl")).string(), std::ios::binary)
          << record(name, seconds[i]);
      expected_.push_back(static_cast<std::size_t>(seconds[i]));
    }
  }

  std::filesystem::path folder_;
  std::vector<std::size_t> expected_;  // the intervals of each file
};

constexpr int kPieces = 8500;  // intervals of a little more than two pieces read

TEST_F(ReadAll, HandsFilesOnInOrderTheFirstAsItIsReadAndReadsLittleAhead) {
  write({kPieces, 3, kPieces, kPieces, 1, kPieces, 2, 5, kPieces, 4});
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<std::string> messages;
    RecordFiles files({folder_.string()}, "4.9",
                      [&](const std::string& m) { messages.push_back(m); });
    ASSERT_EQ(files.look(), expected_.size());
    std::vector<Count> counts(expected_.size());
    std::vector<std::pair<std::size_t, std::size_t>> handedOn;  // file, intervals then
    std::mutex mutex;
    std::vector<int> setAside(expected_.size(), 0);
    files.readAll([&](std::size_t i) -> RecordSink& { return counts[i]; }, threads,
                  [&](std::size_t i) { handedOn.emplace_back(i, counts[i].intervals); },
                  [&](std::size_t i) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++setAside[i];
                    return std::size_t{1};
                  },
                  0);
    std::vector<std::size_t> order;
    for (const auto& [file, intervals] : handedOn) {
      if (order.empty() || order.back() != file) order.push_back(file);
    }
    std::vector<std::size_t> all(expected_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    EXPECT_EQ(order, all);
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      std::size_t last = 0;
      std::size_t times = 0;
      for (const auto& [file, intervals] : handedOn) {
        if (file != i) continue;
        EXPECT_GE(intervals, last) << i;
        last = intervals;
        ++times;
      }
      EXPECT_EQ(last, expected_[i]) << i;
      // A file of several pieces goes on piece by piece while it is the first; read
      // ahead, with nothing to be kept ahead, it stops after its first piece.
      if (expected_[i] == kPieces && threads == 1) {
        EXPECT_GE(times, 3u) << i;
      }
      EXPECT_LE(setAside[i], 1) << i;
    }
    ASSERT_EQ(messages.size(), expected_.size() * 2);
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      EXPECT_THAT(messages[2 * i], HasSubstr(fileName(i) + ".jsonl:"));
      EXPECT_THAT(messages[2 * i + 1], HasSubstr("1 of " + std::to_string(expected_[i] + 2)));
    }
    EXPECT_TRUE(files.lostAny());
  }
}

TEST_F(ReadAll, AFailureOnAnyThreadStopsThemAll) {
  write({kPieces, kPieces, 3, kPieces, kPieces, kPieces, 2, kPieces});
  for (const std::size_t failing : {std::size_t{0}, std::size_t{2}, std::size_t{5}}) {
    SCOPED_TRACE(failing);
    RecordFiles files({folder_.string()}, "4.9", [](const std::string&) {});
    files.look();
    std::vector<Count> counts(expected_.size());
    std::vector<std::size_t> handedOn;
    const auto read = [&] {
      files.readAll([&](std::size_t i) -> RecordSink& { return counts[i]; }, 4,
                    [&](std::size_t i) {
                      if (i == failing) throw Failure(32, "Broken pipe", "write output");
                      handedOn.push_back(i);
                    },
                    [](std::size_t) { return std::size_t{1}; }, 0);
    };
    EXPECT_THROW(read(), Failure);
    for (const std::size_t file : handedOn) EXPECT_LT(file, failing);
  }
}

}  // namespace
}  // namespace tav49
