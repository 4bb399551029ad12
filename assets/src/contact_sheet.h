// Review pages: every sprite and picture of a generated manifest, labelled, on a checkerboard so
// white (tintable) art shows. Sliced sprites are also shown stretched through their borders.
#pragma once

#include <string>

namespace assets {

// Writes <dir>/contact_sheet_1.png, _2, ...; returns the number of pages, or -1 on failure.
int WriteContactSheets(const std::string& dir, const std::string& label_font);

}  // namespace assets
