// The file work on the host: the test directory and the test files under their numbers.
// Every call is the bare system call; a failure throws with the errno.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tav49 {

class TestFiles {
 public:
  static constexpr int kMaxFileNumber = 15;

  TestFiles() { fds_.fill(-1); }
  ~TestFiles() { closeAll(); }
  TestFiles(const TestFiles&) = delete;
  TestFiles& operator=(const TestFiles&) = delete;

  // hostName is the name as the file system takes it (a-z already uppercased).
  void open(int fileNumber, const std::string& hostName);
  void write(int fileNumber, std::string_view bytes);
  void close(int fileNumber);
  // Closes whatever is still open, reporting nothing: the program is ending.
  void closeAll();

 private:
  int fdOf(int fileNumber) const;

  std::array<int, kMaxFileNumber + 1> fds_;
};

void makeDirectory(const std::string& hostName);
void changeDirectory(const std::string& hostName);
// Unlinks every regular file of the current directory whose name has no dot; none found,
// or an unlink that fails, is a failure (earlier deletions stay).
void deleteExtensionlessFiles();

}  // namespace tav49
