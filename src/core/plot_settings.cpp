/*
 * Carries PlotSettings between the settings store and memory: one key per pen, the monochrome flag
 * and the two sides of the image. Reading replaces unusable colours by defaults and clamps the
 * sides; writing stores the values as they are.
 */
#include "core/plot_settings.h"

#include <algorithm>
#include <string>

#include "base/profile.h"
#include "base/settings_keys.h"

namespace {

std::string PenKey(int pen) {
    return SettingsKeys::kPlotPenPrefix + std::to_string(pen);
}

} // namespace

int BoundedPlotSide(int side) {
    return std::clamp(side, SettingsKeys::kMinPlotSide, SettingsKeys::kMaxPlotSide);
}

PlotSettings ReadPlotSettings() {
    using namespace SettingsKeys;
    PlotSettings settings;
    for (int pen = 1; pen <= kPlotPenCount; ++pen) {
        // Pens count from 1 in the keys and from 0 in the array: pen 1 is stored under the prefix
        // plus "1" and lands in pens[0].
        QColor& colour = settings.colours.pens[static_cast<std::size_t>(pen - 1)];
        const QColor stored = QColor::fromString(QString::fromStdString(
            Profile::GetProfileString(kSection, PenKey(pen).c_str(), std::string())));
        if (stored.isValid())
            colour = stored;
    }
    settings.colours.monochrome =
        Profile::GetProfileBool(kSection, kPlotMonochrome, kDefaultPlotMonochrome);
    settings.size =
        QSize(BoundedPlotSide(Profile::GetProfileInt(kSection, kPlotWidth, kDefaultPlotWidth)),
              BoundedPlotSide(Profile::GetProfileInt(kSection, kPlotHeight, kDefaultPlotHeight)));
    return settings;
}

bool WritePlotSettings(const PlotSettings& settings, std::string* why) {
    using namespace SettingsKeys;
    // The first failed write ends the loop and skips the chain below, so no later write can
    // replace the reason in *why.
    bool ok = true;
    for (int pen = 1; pen <= kPlotPenCount && ok; ++pen)
        ok = Profile::WriteProfileString(
            kSection, PenKey(pen).c_str(),
            settings.colours.pens[static_cast<std::size_t>(pen - 1)].name().toStdString(), why);
    return ok &&
           Profile::WriteProfileBool(kSection, kPlotMonochrome, settings.colours.monochrome, why) &&
           Profile::WriteProfileInt(kSection, kPlotWidth, settings.size.width(), why) &&
           Profile::WriteProfileInt(kSection, kPlotHeight, settings.size.height(), why);
}
