// corvella_assets: generates the game's art and sound (or, with --contact-sheet, the review pages).
#include <cstdio>
#include <cstring>
#include <string>

#include "contact_sheet.h"
#include "generator.h"

int main(int argc, char** argv) {
  assets::GeneratorOptions options;
  bool sheet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--style")
      options.style_file = value("--style");
    else if (arg == "--catalogue")
      options.catalogue_file = value("--catalogue");
    else if (arg == "--out")
      options.out_dir = value("--out");
    else if (arg == "--jobs")
      options.jobs = std::atoi(value("--jobs").c_str());
    else if (arg == "--quiet")
      options.quiet = true;
    else if (arg == "--contact-sheet")
      sheet = true;
    else {
      std::fprintf(
          stderr,
          "usage: corvella_assets --style assets/style.json --catalogue server/catalogue.json --out DIR "
          "[--jobs N] [--quiet] [--contact-sheet]\n");
      return 2;
    }
  }
  if (options.out_dir.empty() || (!sheet && (options.style_file.empty() || options.catalogue_file.empty()))) {
    std::fprintf(stderr, "corvella_assets: --out, --style and --catalogue are required (see --help)\n");
    return 2;
  }
  if (sheet) {
    const int pages =
        assets::WriteContactSheets(options.out_dir, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (pages < 0) {
      std::fprintf(stderr, "[assets] no manifest in %s: build the corvella_assets target first\n",
                   options.out_dir.c_str());
      return 1;
    }
    std::printf("[assets] %d contact sheet page(s): %s/contact_sheet_*.png\n", pages,
                options.out_dir.c_str());
    return 0;
  }
  return assets::RunGenerator(options);
}
