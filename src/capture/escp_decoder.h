#pragma once

#include <cstdint>
#include <span>

#include "capture/dot_picture.h"
#include "capture/epson_commands.h"

// Epson prints: ESC/P bit images on 9-pin and 24-pin printers (ESC K/L/Y/Z,
// ESC * in all its modes, ESC ^) and ESC/P2 raster graphics (ESC ., raw or
// run-length, in any of the inkjet's colours), with the paper moves and
// print positions between them. Each printer dot is one dot of the picture,
// on the finest grid the print uses; the picture is the rectangle the
// graphics cover. Text characters are skipped (their width still moves the
// print position) and counted in a warning.

// The dialect whose units a stream's paper moves are in: 24-pin when it uses
// a command only 24-pin and ESC/P2 printers know (a 24- or 48-dot ESC *
// mode, ESC +, ESC ( ..., ESC .), else 9-pin.
EpsonDialect EscpPins(std::span<const uint8_t> bytes);

// Decodes a whole ESC/P or ESC/P2 stream.
DecodedPrint DecodeEscp(std::span<const uint8_t> bytes);
