// Builds every asset into an output folder, regenerating only what changed since the last run, and
// writes the manifest. Work is spread over threads; progress goes to stdout.
#pragma once

#include <string>

namespace assets {

struct GeneratorOptions {
  std::string style_file;
  std::string catalogue_file;
  std::string out_dir;
  int jobs = 0;  // 0 = the CPUs this process may run on
  bool quiet = false;
};

// Returns 0 on success; prints what failed and what to do otherwise.
int RunGenerator(const GeneratorOptions& options);

}  // namespace assets
