// corvella_assets: generates the game's art and sound (or, with --contact-sheet, the review pages).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contact_sheet.h"
#include "generator.h"

namespace {

const char* const USAGE =
    "usage: corvella_asset_gen --style assets/style.json --catalogue server/catalogue.json --out DIR\n"
    "                          [--jobs N] [--quiet] | --contact-sheet --out DIR\n"
    "Draws the game's pictures, sprites and sounds, and their manifest.json, into DIR (the build\n"
    "does this into <build>/assets); what is up to date is not drawn again.\n"
    "  --style FILE      colours, fonts and sizes of the art (assets/style.json)\n"
    "  --catalogue FILE  the server's catalogue, for the themes' art (server/catalogue.json)\n"
    "  --out DIR         where the assets and manifest.json go\n"
    "  --jobs N          drawing threads (default: one per core)\n"
    "  --quiet           no progress lines\n"
    "  --contact-sheet   instead, write review pages of what DIR holds (DIR/contact_sheet_*.png)\n"
    "  --version         print the version and exit\n"
    "  --help            this text\n";

// Returns 2 for a wrong command line, which callers pass on as the exit status; failed work ends
// with 1 instead.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "corvella_asset_gen: %s (corvella_asset_gen --help lists the options)\n",
               message.c_str());
  return 2;
}

}  // namespace

// Options are read from left to right, and a repeated one replaces the earlier value. Help and
// version act as soon as they are met, so a wrong option before them is reported first.
int main(int argc, char** argv) {
  assets::GeneratorOptions options;
  bool sheet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves `i` past it, so the loop does not
    // read it again as an option. Returns false when the command line ends there.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("corvella_asset_gen %s\n", CORVELLA_VERSION);
      return 0;
    } else if (arg == "--style" || arg == "--catalogue" || arg == "--out") {
      if (!value(text)) return UsageError(arg + " needs a value");
      (arg == "--style"       ? options.style_file
       : arg == "--catalogue" ? options.catalogue_file
                              : options.out_dir) = text;
    } else if (arg == "--jobs") {
      if (!value(text)) return UsageError(arg + " needs a value");
      char* end = nullptr;
      const long jobs = std::strtol(text.c_str(), &end, 10);
      // `end` must reach the terminator, so 8x is refused, and a number too large for long is
      // clamped by strtol and fails the upper limit. Zero is refused too: the automatic thread
      // count is had by leaving the option out.
      if (text.empty() || *end != '\0' || jobs < 1 || jobs > 1024)
        return UsageError(arg + " '" + text + "': a whole number from 1 to 1024");
      options.jobs = static_cast<int>(jobs);
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--contact-sheet") {
      sheet = true;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  // Review pages need only the output folder, since they read what is already there; generating
  // needs all three paths.
  if (options.out_dir.empty() || (!sheet && (options.style_file.empty() || options.catalogue_file.empty()))) {
    std::fprintf(stderr, "corvella_assets: --out, --style and --catalogue are required (see --help)\n");
    return 2;
  }
  if (sheet) {
    // This font is for the tile labels alone; the mock screens use the fonts named in the
    // manifest.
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
  // The generator's result, 0 or 1, becomes the exit status.
  return assets::RunGenerator(options);
}
