#include "gui/view_zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ViewZoom {

namespace {

// Scales this close count as the same step, so that a fit scale a hair off
// a step does not need two clicks to leave it.
constexpr double kSameStep = 1.001;

} // namespace

double StepIn(double scale) {
    const auto* next = std::find_if(std::begin(kSteps), std::end(kSteps),
                                    [scale](double step) { return step > scale * kSameStep; });
    return next == std::end(kSteps) ? std::end(kSteps)[-1] : *next;
}

double StepOut(double scale) {
    const auto below = std::find_if(std::rbegin(kSteps), std::rend(kSteps),
                                    [scale](double step) { return step * kSameStep < scale; });
    return below == std::rend(kSteps) ? std::min(scale, kSteps[0]) : *below;
}

double FitScale(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty())
        return 1.0;
    const double across = static_cast<double>(area.width()) / picture.width();
    const double down = static_cast<double>(area.height()) / picture.height();
    return std::min({across, down, std::end(kSteps)[-1]});
}

QSize Scaled(QSize picture, double scale) {
    return {static_cast<int>(std::ceil(picture.width() * scale - 1e-9)),
            static_cast<int>(std::ceil(picture.height() * scale - 1e-9))};
}

} // namespace ViewZoom
