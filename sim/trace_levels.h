#pragma once

#include <vector>

// The trace the simulated analyser shows at print number n (from 1): one
// level in dB (0 at the top of the graticule, 10 dB a division down to
// -80) for each of its 501 columns, a noise floor and one signal whose
// place and level follow n. The same n always gives the same trace, so
// that tests know the numbers a print or plot holds.
std::vector<double> TraceLevels(int printNumber);

// The graticule's columns: a trace of this many points spans it.
inline constexpr int kTraceColumns = 500;
