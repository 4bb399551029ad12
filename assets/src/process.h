// Runs a helper program (espeak-ng, sox) without a shell, so no text is ever parsed as a command.
#pragma once

#include <string>
#include <vector>

namespace assets {

// Returns the exit status, or -1 when the program could not be started. Output goes to /dev/null.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace assets
