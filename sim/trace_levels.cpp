/*
 * Computes a repeatable trace from the print number: one peak over a flat floor, with seeded noise
 * added to each point.
 */
#include "trace_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A small fixed-seed generator, so that a print number always gives the
// same trace.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    // Uniform in [-1, 1].
    double Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state % 20001u) / 10000.0 - 1.0;
    }

private:
    uint32_t m_state;
};

} // namespace

std::vector<double> TraceLevels(int printNumber) {
    Noise noise(static_cast<uint32_t>(printNumber));
    const int width = kTraceColumns;
    // Print 1 peaks at column 250 + 37 - 80 = 207, and print 5 at 250 + 25 - 80 = 195.
    const double centre = width / 2.0 + ((printNumber * 37) % 160) - 80;
    const double level = -12.0 - (printNumber % 5) * 4.0;
    std::vector<double> levels;
    for (int i = 0; i <= width; ++i) {
        const double d = (i - centre) / 9.0;
        // Nine columns from the centre d is 1, so the signal is about 6 dB down.
        const double signal = level - 10.0 * std::log10(1.0 + d * d) * 2.0;
        levels.push_back(std::max(signal, -68.0) + 3.0 * noise.Next());
    }
    return levels;
}
