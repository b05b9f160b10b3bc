#pragma once

#include <QSize>
#include <string>

#include "present/plot_render.h"

// How plots are drawn, as the settings store keeps it: the pens' colours
// (with the monochrome option) and the size of plots written as raster
// images.
struct PlotSettings {
    PenColours colours;
    QSize size = kDefaultPlotImageSize;

    bool operator==(const PlotSettings&) const = default;
};

// The plot settings from the store, each with its default when missing;
// a colour that is no colour keeps the pen's default, and each side of the
// size is held within its bounds.
PlotSettings ReadPlotSettings();

// Writes every plot setting; false with the reason in *why when the store
// could not be written.
bool WritePlotSettings(const PlotSettings& settings, std::string* why = nullptr);

// A side of a plot image held within the settings' bounds.
int BoundedPlotSide(int side);
