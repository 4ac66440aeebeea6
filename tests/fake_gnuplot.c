/* A stand-in for gnuplot.exe in the wine tests of tav49-report.exe --plot: the program
   it is sent on standard input comes back as the "image" on standard output, and the exit
   status is FAKE_GNUPLOT_STATUS (0 when unset). */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, stdin)) > 0) fwrite(buffer, 1, count, stdout);
  const char* status = getenv("FAKE_GNUPLOT_STATUS");
  return status != NULL ? atoi(status) : 0;
}
