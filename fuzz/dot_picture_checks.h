#pragma once

// What every decoded picture must be, whatever the bytes were: within the
// largest size, its buffers exactly as large as its form says, the padding
// bits of mono rows clear, every index inside its palette. Aborts (a
// finding) otherwise.

#include <cstdlib>

#include "capture/dot_picture.h"

inline void CheckDotPicture(const DotPicture& p) {
    if (p.width < 0 || p.height < 0 || p.width > DotPicture::kMaxSide ||
        p.height > DotPicture::kMaxSide)
        std::abort();
    const auto dots = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    switch (p.format) {
    case DotPicture::Format::Mono:
        if (p.stride != static_cast<std::size_t>(p.width + 7) / 8 ||
            p.dots.size() != p.stride * static_cast<std::size_t>(p.height))
            std::abort();
        if (p.width % 8 != 0)
            for (int y = 0; y < p.height; ++y)
                if (p.Row(y)[p.stride - 1] & (0xFFu >> (p.width % 8)))
                    std::abort();
        break;
    case DotPicture::Format::Indexed:
        if (p.stride != static_cast<std::size_t>(p.width) || p.dots.size() != dots ||
            p.palette.empty() || p.palette.size() > 256)
            std::abort();
        for (uint8_t index : p.dots)
            if (index >= p.palette.size())
                std::abort();
        break;
    case DotPicture::Format::Rgb:
        if (p.rgb.size() != dots)
            std::abort();
        break;
    }
    // A colour form is only kept when some dot is neither black nor white.
    if (p.IsColour()) {
        bool other = false;
        for (int y = 0; y < p.height && !other; ++y)
            for (int x = 0; x < p.width && !other; ++x)
                other = p.Colour(x, y) != kInkBlack && p.Colour(x, y) != kPaperWhite;
        if (!other)
            std::abort();
    }
}
