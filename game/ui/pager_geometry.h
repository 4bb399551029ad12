// Where the pages of a pager sit and which page a strip position shows. Pages are numbered from 1;
// `spacing` is the distance between neighbouring page centres; positions run along the paging axis
// (sideways left to right, up and down with page 1 on top).
#pragma once

#include <cstdint>

namespace game::pager {

enum class Axis { Sideways, UpDown };

// Local position of page `index` (0-based) inside the strip.
float PagePosition(Axis axis, int32_t pages, int32_t index, float spacing);
// The strip position that centres page `page` (1-based).
float CentringPosition(Axis axis, int32_t pages, int32_t page, float spacing);
// The page whose centring position is nearest to `position`, halves rounded to even.
int32_t CurrentPage(Axis axis, int32_t pages, float position, float spacing);
// The same, with the lower page winning an exact tie (where a drag settles).
int32_t NearestPage(Axis axis, int32_t pages, float position, float spacing);

}  // namespace game::pager
