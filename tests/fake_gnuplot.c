/* A stand-in for gnuplot.exe in the wine tests of tav49-report.exe --plot: the program
   it is sent on standard input comes back as the "image" on standard output, and the exit
   status is FAKE_GNUPLOT_STATUS (0 when unset). With FAKE_GNUPLOT_HOLD set it then stays,
   its image written but not ended, for at most a minute (a plot that takes long). */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(void) {
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, stdin)) > 0) fwrite(buffer, 1, count, stdout);
  fflush(stdout);
  if (getenv("FAKE_GNUPLOT_HOLD") != NULL) Sleep(60000);
  const char* status = getenv("FAKE_GNUPLOT_STATUS");
  return status != NULL ? atoi(status) : 0;
}
