#pragma once

#include <cstdint>
#include <span>

#include "capture/dot_picture.h"

// The Seiko DPU-411 and DPU-412 thermal printers' bit images, as instruments
// such as Tektronix scopes print to them:
// - ESC ^ m nL nH (DPU-411) and ESC * m nL nH (DPU-412): n columns of 16 dots,
//   two bytes a column, the first byte's top bit the top dot;
// - ESC K nL nH: 8-dot columns at half density (two dots each way);
// - ESC J n: feed n dot rows; ESC A n: line spacing n dot rows; ESC 2 its
//   default; LF feeds a line; CR returns, and on the DPU-412 (whose stream
//   uses ESC *) also prints and feeds a line, its only paper move between
//   bands.
// One dot is one pixel; the grid is square at 181 dpi (640 dots across
// 89.6 mm). Text characters are skipped and counted in a warning.

inline constexpr int kDpuDpi = 181;

DecodedPrint DecodeDpu(std::span<const uint8_t> bytes);
