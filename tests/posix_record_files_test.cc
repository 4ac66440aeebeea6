// Following records in a folder from look to look: a record being written is looked at only
// when it is opened, or is kept open from look to look, so what takes its name meanwhile (a
// record made again, a FIFO, a link to one, a second name) must still be told as when every
// name is looked at first, and what is done to the file kept open (rewritten, deleted) as
// when it is opened anew.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "record_builder.h"
#include "report/fleet.h"
#include "report/record_files.h"

namespace tav49 {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Folder {
  Folder() {
    path = (fs::temp_directory_path() / "tav49-records-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  }
  ~Folder() { fs::remove_all(path); }
  std::string path;
};

void write(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream(path, append ? std::ios::app : std::ios::trunc) << text;
}

// The descriptors this process has open.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The names in the folders that were opened while they were watched.
class OpenWatch {
 public:
  explicit OpenWatch(const std::vector<std::string>& folders)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("inotify failed");
    for (const std::string& folder : folders) {
      if (inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
        throw std::runtime_error("inotify failed");
      }
    }
  }
  ~OpenWatch() { close(fd_); }
  std::vector<std::string> opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.emplace_back(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

struct Case {
  const char* name;
  bool twin;  // b.jsonl is a second name of a.jsonl from the start
  // Done to the folder (and `elsewhere`, another folder) between two looks.
  std::function<void(const std::string& folder, const std::string& elsewhere)> change;
  std::vector<std::string> messages;      // of the look after it, the folder's path as "F"
  std::vector<std::string> workstations;  // the runs then
  std::vector<std::string> files;         // the files followed then
  bool opened = true;                     // anything opened then in either folder
};

TEST(RecordFilesFollowed, WhatTakesTheNameOfARecordBeingWrittenIsToldAsByALookAtIt) {
  const std::string first = startLine("OLD") + intervalLine("OLD", at(1), {1000});
  const std::string made = startLine("NEW", at(5)) + intervalLine("NEW", at(6), {900}) +
                           intervalLine("NEW", at(7), {900}) + intervalLine("NEW", at(8), {900});
  // Another file renamed over it: another file whatever numbers the system gives files.
  const auto madeAgain = [&](const std::string& f) {
    write(f + "/new", made);
    ASSERT_EQ(rename((f + "/new").c_str(), (f + "/a.jsonl").c_str()), 0);
  };
  const std::vector<Case> cases = {
      {"it gains a line",
       false,
       [](const std::string& f, const std::string&) {
         write(f + "/a.jsonl", intervalLine("OLD", at(3), {1000}), true);
       },
       {},
       {"OLD"},
       {"a.jsonl"}},
      {"it is made again",
       false,
       [&](const std::string& f, const std::string&) { madeAgain(f); },
       {"F/a.jsonl: made again; read anew"},
       {"NEW"},
       {"a.jsonl"}},
      {"it is rewritten, shorter",
       false,
       [](const std::string& f, const std::string&) {
         write(f + "/a.jsonl", startLine("NEW", at(5)));
       },
       {"F/a.jsonl: rewritten; read anew"},
       {"NEW"},
       {"a.jsonl"}},
      {"it is made again while it has a second name: that name is of another file now",
       true,
       [&](const std::string& f, const std::string&) { madeAgain(f); },
       {"F/a.jsonl: made again; read anew"},
       {"NEW", "OLD"},
       {"a.jsonl", "b.jsonl"}},
      {"it is made again and a second name given to it",
       false,
       [&](const std::string& f, const std::string&) {
         madeAgain(f);
         ASSERT_EQ(link((f + "/a.jsonl").c_str(), (f + "/b.jsonl").c_str()), 0);
       },
       {"F/a.jsonl: made again; read anew"},
       {"NEW"},
       {"a.jsonl"}},
      {"a FIFO takes its name: kept as it was, never opened",
       false,
       [](const std::string& f, const std::string& elsewhere) {
         unlink((f + "/a.jsonl").c_str());
         ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0644), 0);
         ASSERT_EQ(rename((elsewhere + "/fifo").c_str(), (f + "/a.jsonl").c_str()), 0);
       },
       {},
       {"OLD"},
       {"a.jsonl"},
       false},
      {"it is deleted and made again under its name",
       false,
       [&](const std::string& f, const std::string&) {
         ASSERT_EQ(unlink((f + "/a.jsonl").c_str()), 0);
         write(f + "/a.jsonl", made);
       },
       {"F/a.jsonl: made again; read anew"},
       {"NEW"},
       {"a.jsonl"}},
      {"it is rewritten as long as it was: read anew at once from the file kept open",
       false,
       [&](const std::string& f, const std::string&) {
         // The same bytes but for the workstation's name, which has as many.
         std::string same = first + intervalLine("OLD", at(2), {1000});
         for (std::size_t at; (at = same.find("OLD")) != std::string::npos;) {
           same.replace(at, 3, "NEW");
         }
         std::ofstream(f + "/a.jsonl", std::ios::in | std::ios::out) << same;
       },
       {"F/a.jsonl: rewritten; read anew"},
       {"NEW"},
       {"a.jsonl"}},
      {"it is emptied",
       false,
       [](const std::string& f, const std::string&) { write(f + "/a.jsonl", ""); },
       {"F/a.jsonl: rewritten; read anew"},
       {},
       {"a.jsonl"}},
      {"it is deleted: kept as it was",
       false,
       [](const std::string& f, const std::string&) {
         ASSERT_EQ(unlink((f + "/a.jsonl").c_str()), 0);
       },
       {},
       {"OLD"},
       {"a.jsonl"},
       false},
      {"a link to a FIFO takes its name: kept as it was, the FIFO never opened",
       false,
       [](const std::string& f, const std::string& elsewhere) {
         ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0644), 0);
         ASSERT_EQ(symlink((elsewhere + "/fifo").c_str(), (f + "/new").c_str()), 0);
         ASSERT_EQ(rename((f + "/new").c_str(), (f + "/a.jsonl").c_str()), 0);
       },
       {},
       {"OLD"},
       {"a.jsonl"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder, elsewhere;
    write(folder.path + "/a.jsonl", first);
    if (c.twin) {
      ASSERT_EQ(link((folder.path + "/a.jsonl").c_str(), (folder.path + "/b.jsonl").c_str()), 0);
    }
    std::vector<std::string> messages;
    const std::size_t descriptors = openDescriptors();
    RecordFiles files({folder.path}, "4.9", [&](const std::string& m) { messages.push_back(m); });
    Fleet fleet;
    const auto replaced = [&](const std::string& source) { fleet.forget(source); };
    // Two looks, the second after the record gained a line: a record being written.
    ASSERT_TRUE(files.readNew(fleet, 1 << 20, replaced));
    write(folder.path + "/a.jsonl", intervalLine("OLD", at(2), {1000}), true);
    ASSERT_TRUE(files.readNew(fleet, 1 << 20, replaced));
    ASSERT_EQ(openDescriptors(), descriptors + 1) << "the record kept open";

    OpenWatch watch({folder.path, elsewhere.path});
    c.change(folder.path, elsewhere.path);
    // Once, and then once more with nothing new.
    for (int look = 0; look < 2; ++look) {
      SCOPED_TRACE(look == 0 ? "the look after it" : "the next look");
      files.readNew(fleet, 1 << 20, replaced);
      std::vector<std::string> expected;
      for (const std::string& message : c.messages) {
        expected.push_back(folder.path);  // piece by piece: GCC 12 at -O3 warns of a + falsely
        expected.back() += message.substr(1);
      }
      EXPECT_EQ(messages, expected);
      std::vector<std::string> workstations;
      for (const RunSummary& run : fleet.runs()) workstations.push_back(run.start.workstation);
      EXPECT_EQ(workstations, c.workstations);
      std::vector<std::string> followed;
      for (const std::string& path : files.filePaths()) {
        followed.push_back(path.substr(folder.path.size() + 1));
      }
      EXPECT_EQ(followed, c.files);
    }
    EXPECT_EQ(!watch.opened().empty(), c.opened);
    EXPECT_EQ(openDescriptors(), descriptors + 1) << "only the watch: a record that gains "
                                                     "nothing, or is gone, is not kept open";
  }
}

// Records being written are kept open only up to a bound drawn from the descriptors the
// process may have; those beyond it are opened at each look, and every record is followed.
TEST(RecordFilesFollowed, RecordsBeyondTheBoundAreOpenedAtEachLook) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = 200;  // half of it less 64: 36 kept open
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{saved};

  Folder folder;
  constexpr int kRecords = 150;
  const auto name = [](int r) { return "WS" + std::to_string(r); };
  for (int r = 0; r < kRecords; ++r) {
    write(folder.path + "/" + name(r) + ".jsonl", startLine(name(r)));
  }
  const std::size_t descriptors = openDescriptors();
  RecordFiles files({folder.path}, "4.9", [](const std::string& m) { ADD_FAILURE() << m; });
  Fleet fleet;
  const auto replaced = [&](const std::string& source) { fleet.forget(source); };
  for (int second = 1; second <= 3; ++second) {
    SCOPED_TRACE(second);
    ASSERT_TRUE(files.readNew(fleet, 1 << 20, replaced));
    EXPECT_EQ(openDescriptors(), descriptors + 36);
    for (int r = 0; r < kRecords; ++r) {
      write(folder.path + "/" + name(r) + ".jsonl", intervalLine(name(r), at(second), {1000}),
            true);
    }
  }
  ASSERT_TRUE(files.readNew(fleet, 1 << 20, replaced));
  ASSERT_EQ(fleet.runs().size(), static_cast<std::size_t>(kRecords));
  for (const RunSummary& run : fleet.runs()) EXPECT_EQ(run.intervals, 3u) << run.start.workstation;
  files.finishAll();
  EXPECT_EQ(openDescriptors(), descriptors);
}

// The watch sees an open of a FIFO, so the cases above would see one.
TEST(RecordFilesFollowed, TheWatchSeesAFifoOpened) {
  Folder folder;
  ASSERT_EQ(mkfifo((folder.path + "/fifo").c_str(), 0644), 0);
  OpenWatch watch({folder.path});
  EXPECT_THAT(watch.opened(), IsEmpty());
  const int fd = open((folder.path + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_THAT(watch.opened(), ElementsAre("fifo"));
}

}  // namespace
}  // namespace tav49
