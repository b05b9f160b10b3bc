/*
 * Builds the P4 file in one buffer: a text header, then the picture's packed rows. The bits are
 * flipped when colour 1 is the lighter one, since a set bit prints black.
 */
#include "present/pbm_writer.h"

namespace {

// Grey level of 0xRRGGBB, weighted as the eye sees it (0..255).
int Grey(uint32_t rgb) {
    // The weights add up to 32, so white comes out as exactly 255.
    return static_cast<int>(((rgb >> 16) & 0xFF) * 11 + ((rgb >> 8) & 0xFF) * 16 +
                            (rgb & 0xFF) * 5) /
           32;
}

} // namespace

tl::expected<std::vector<uint8_t>, std::string> EncodeMonoPbm(const MonoPicture& mono) {
    if (mono.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    const std::string header =
        "P4\n" + std::to_string(mono.width) + " " + std::to_string(mono.height) + "\n";
    std::vector<uint8_t> pbm(header.begin(), header.end());
    pbm.reserve(header.size() + mono.bits.size());
    const bool invert = Grey(mono.colours[1]) > Grey(mono.colours[0]);
    const int tailBits = mono.width % 8;
    for (int y = 0; y < mono.height; ++y) {
        const std::size_t at = pbm.size();
        pbm.insert(pbm.end(), mono.Row(y), mono.Row(y) + mono.stride);
        if (!invert)
            continue;
        for (std::size_t k = at; k < pbm.size(); ++k)
            pbm[k] = static_cast<uint8_t>(~pbm[k]);
        // Flipping also sets the unused bits at the row's end; for width 10 the mask 0xC0 keeps
        // just the two real ones.
        if (tailBits)
            pbm.back() &= static_cast<uint8_t>(0xFF00 >> tailBits);
    }
    return pbm;
}
