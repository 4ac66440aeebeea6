// Runs gnuplot on a program given whole, its image written to a file.
#pragma once

#include <string>

namespace tav49 {

// Starts gnuplot (found on PATH) with no arguments and no shell, sends it `program` on its
// standard input and takes its standard output as the image: into a new file beside
// `outputPath`, renamed over it once gnuplot has succeeded, so a failed plot leaves no
// half image and an old one as it was. The name never reaches gnuplot. Throws Failure when
// gnuplot is missing (naming the package) or fails.
void runGnuplot(const std::string& program, const std::string& outputPath);

}  // namespace tav49
