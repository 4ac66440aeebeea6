// Runs gnuplot on a program given whole, its image written to a file.
#pragma once

#include <string>

namespace tav49 {

// Starts gnuplot (found in an absolute folder on PATH, never through a relative one) with
// no arguments and no shell, sends it `program` on its standard input and takes its
// standard output as the image: into a new file beside `outputPath`, renamed over it once
// gnuplot has succeeded and drawn something, so a failed plot leaves no half image and an
// old one as it was; on POSIX an ending signal meanwhile removes the new file too. The
// name never reaches gnuplot. Throws Failure when gnuplot is missing (naming the package),
// fails, or draws nothing.
void runGnuplot(const std::string& program, const std::string& outputPath);

}  // namespace tav49
