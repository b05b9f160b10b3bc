#pragma once

#include <QSize>

// The zoom of the view: screen pixels per picture pixel.
namespace ViewZoom {

// The steps Zoom In, Zoom Out and the control wheel go through, from an
// eighth up to sixteen screen pixels per picture pixel.
inline constexpr double kSteps[] = {1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 1.5,
                                    2.0,     3.0,     4.0,     6.0,     8.0,     12.0,    16.0};

// The first step above scale, or the last step when there is none.
double StepIn(double scale);
// The first step below scale; with none below, the first step or scale
// itself when that is smaller (a huge picture fitted into a small window),
// so that zooming out never enlarges.
double StepOut(double scale);

// The largest scale that shows the whole picture in the area, at most the
// last step; 1 for an empty picture or area. Very large pictures in a
// small window may need less than the first step.
double FitScale(QSize picture, QSize area);

// The picture's size on screen at the scale, whole pixels rounded up.
QSize Scaled(QSize picture, double scale);

} // namespace ViewZoom
