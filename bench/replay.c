/* The bare system calls of N passes, for comparison with tav49 NAME: per pass 15 creates
 * (O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0666), the test line as four writes (1, 52, 1 and 2
 * bytes) to files 1-15 in turn, three times over, 15 closes, then one write of the size a
 * steady pass sends to the terminal and one read of standard input. Like tav49 it makes
 * the directory NAME, works inside it and deletes the 15 files at the end.
 *
 * Usage: replay PASSES NAME [TERMINAL_BYTES]   (TERMINAL_BYTES defaults to 33) */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/load_line.h"

static void die(const char* what) {
  fprintf(stderr, "replay: %s: %s\n", what, strerror(errno));
  exit(1);
}

static void put(int fd, const char* bytes, size_t size) {
  if (write(fd, bytes, size) != (ssize_t)size) die("write");
}

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: replay PASSES NAME [TERMINAL_BYTES]\n");
    return 2;
  }
  const long passes = atol(argv[1]);
  const char* stem = argv[2];
  size_t terminalBytes = argc == 4 ? (size_t)atol(argv[3]) : 33;
  static const char digits[] = TAV49_TEST_DIGITS;
  char terminal[4096];
  char keys[4096];
  char names[TAV49_TEST_FILE_COUNT + 1][64];
  int fds[TAV49_TEST_FILE_COUNT + 1];

  if (terminalBytes > sizeof terminal) terminalBytes = sizeof terminal;
  memset(terminal, ' ', sizeof terminal);
  for (int k = 1; k <= TAV49_TEST_FILE_COUNT; ++k) {
    snprintf(names[k], sizeof names[k], "%s%d", stem, k);
  }
  if (mkdir(stem, 0777) != 0 && errno != EEXIST) die("mkdir");
  if (chdir(stem) != 0) die("chdir");

  for (long pass = 0; pass < passes; ++pass) {
    for (int k = 1; k <= TAV49_TEST_FILE_COUNT; ++k) {
      fds[k] = open(names[k], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fds[k] < 0) die("open");
    }
    for (int line = 0; line < TAV49_LINES_PER_FILE; ++line) {
      for (int k = 1; k <= TAV49_TEST_FILE_COUNT; ++k) {
        put(fds[k], "\"", 1);
        put(fds[k], digits, sizeof digits - 1);
        put(fds[k], "\"", 1);
        put(fds[k], "\r\n", 2);
      }
    }
    for (int k = 1; k <= TAV49_TEST_FILE_COUNT; ++k) {
      if (close(fds[k]) != 0) die("close");
    }
    if (terminalBytes > 0) put(STDOUT_FILENO, terminal, terminalBytes);
    if (read(STDIN_FILENO, keys, sizeof keys) < 0 && errno != EAGAIN) die("read");
  }

  for (int k = 1; k <= TAV49_TEST_FILE_COUNT; ++k) unlink(names[k]);
  if (chdir("..") != 0) die("chdir");
  return 0;
}
