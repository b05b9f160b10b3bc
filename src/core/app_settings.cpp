/*
 * Loads the settings from one section of the settings store into AppSettings and writes them back.
 * Read takes every value through one reader over a single open store; a value the reader cannot
 * use is swapped for a default or a bound, and a line about it goes into the list Read returns.
 * The store itself is not corrected then: the old text stays until that key is next written. The
 * writing functions go through Profile key by key and gather the outcomes in a WriteResult, which
 * turns them into one success or error.
 */
#include "core/app_settings.h"

#include <QColor>
#include <QSettings>
#include <algorithm>
#include <optional>

#include "base/profile.h"
#include "capture/screen_raster.h"

namespace {

using namespace SettingsKeys;

// Pens count from 1 in the keys but from 0 in the colours' array. Read and Write both build their
// keys here, so a change to the form loses the colours already stored.
std::string PenKey(int pen) {
    return kPlotPenPrefix + std::to_string(pen);
}

// Reads the section's values from one open store and keeps a line for each
// stored value that had to be replaced.
class SettingsReader {
public:
    // The list is held by reference and has to outlive the reader. QSettings can be neither copied
    // nor moved, so m_store is built in place from the returned value.
    explicit SettingsReader(std::vector<std::string>& corrections)
        : m_store(Profile::OpenSettingsStore()), m_corrections(corrections) {}

    // Only an absent key gives the fallback. A stored empty text counts as a value, which lets an
    // emptied field stay empty even where its default is not.
    std::string String(const char* key, const std::string& fallback) const {
        const QVariant value = Stored(key);
        return value.isValid() ? value.toString().toStdString() : fallback;
    }

    // QVariant's own rule applies to text: empty, "0" and "false" in any case are false, other
    // text is true. No correction is noted here.
    bool Bool(const char* key, bool fallback) const {
        const QVariant value = Stored(key);
        return value.isValid() ? value.toBool() : fallback;
    }

    // A whole number, or nullopt when none is stored; one that is stored but
    // no number gives the fallback, and says so.
    std::optional<int> Int(const char* key, int fallback) {
        const QVariant value = Stored(key);
        if (!value.isValid())
            return std::nullopt;
        // toInt gives 0 on failure as well, so only the flag tells a stored 0 from text that is no
        // number.
        bool ok = false;
        const int number = value.toInt(&ok);
        if (ok)
            return number;
        Replaced(key, value, "is not a number", std::to_string(fallback));
        return fallback;
    }

    // For numbers where an absent key and an unreadable one may end alike; callers that must tell
    // them apart use Int.
    int Number(const char* key, int fallback) { return Int(key, fallback).value_or(fallback); }

    // A number within range; one outside it gives the fallback.
    int InRange(const char* key, int fallback, ValueRange range) {
        // Int, not Number, so that an absent key returns the fallback at once and never produces a
        // correction for something that was not stored.
        const std::optional<int> number = Int(key, fallback);
        if (!number)
            return fallback;
        if (range.Contains(*number))
            return *number;
        Replaced(key, *number, OutOfRange(range), std::to_string(fallback));
        return fallback;
    }

    // A number held within range: one outside it gives the nearest bound.
    int Bounded(const char* key, int fallback, ValueRange range) {
        // Unlike InRange, this keeps the direction of what was asked for: with a range of 10 to
        // 20, say, 25 gives 20 and 3 gives 10, each with a line. Text that is no number becomes
        // the fallback first and is then clamped too.
        const int number = Number(key, fallback);
        const int bounded = std::clamp(number, range.min, range.max);
        if (bounded != number)
            Replaced(key, number, OutOfRange(range), std::to_string(bounded));
        return bounded;
    }

    // 0, 90, 180 or 270: other multiples of 90 are brought into that range,
    // anything else is no turn.
    int Rotation() {
        const int stored = Number(kRotation, kDefaultRotation);
        const int turn = NormalizedRotation(stored);
        // 450 is the same turn as 90 and is changed without a word; 45 is no turn at all, so it
        // becomes 0 and is reported.
        if (turn != stored && stored % 90 != 0)
            Replaced(kRotation, stored, "is not a quarter turn", std::to_string(turn));
        return turn;
    }

    // "paper" or "drawing", in any case; anything else is the paper, and
    // says so.
    PlotFit Fit() {
        const QVariant value = Stored(kPlotFit);
        if (!value.isValid())
            return PlotFit::Paper;
        const QString text = value.toString();
        if (text.compare(QLatin1String(kPlotFitDrawing), Qt::CaseInsensitive) == 0)
            return PlotFit::Drawing;
        // The answer is the paper either way; this test only decides whether the user is told.
        if (text.compare(QLatin1String(kPlotFitPaper), Qt::CaseInsensitive) != 0)
            Replaced(kPlotFit, value, "is neither paper nor drawing", kPlotFitPaper);
        return PlotFit::Paper;
    }

    // "listen" is the listen-only capture; "controller" or nothing is not,
    // and any other word is replaced by it.
    bool CaptureMode() {
        const QVariant value = Stored(kCaptureMode);
        // The words are matched exactly here, unlike those of Fit: "Listen" with a capital is
        // reported and read as the controller.
        if (!value.isValid() || value.toString() == kCaptureModeController)
            return false;
        if (value.toString() == kCaptureModeListen)
            return true;
        Replaced(kCaptureMode, value, "is neither controller nor listen", kCaptureModeController);
        return false;
    }

    QColor Colour(const char* key, const QColor& fallback) {
        const QVariant value = Stored(key);
        if (!value.isValid())
            return fallback;
        // Takes the "#rrggbb" form that Write stores, and also the colour names Qt knows, so a
        // hand-edited "red" works.
        const QColor colour = QColor::fromString(value.toString());
        if (colour.isValid())
            return colour;
        Replaced(key, value, "is not a colour", fallback.name().toStdString());
        return fallback;
    }

private:
    // An invalid QVariant means that the key is absent, and the other methods rely on that to
    // choose their fallback. The slash is QSettings' separator between group and key.
    QVariant Stored(const char* key) const {
        return m_store.value(QString::fromUtf8(kSection) + QLatin1Char('/') +
                             QString::fromUtf8(key));
    }

    static std::string OutOfRange(ValueRange range) {
        return "is not within " + std::to_string(range.min) + " to " + std::to_string(range.max);
    }

    // Builds, for a key K holding "abc" with a default of 5: The setting K "abc" is not a number:
    // 5 is used. Callers may pass a plain int, which converts to QVariant.
    void Replaced(const char* key, const QVariant& stored, const std::string& why,
                  const std::string& used) {
        m_corrections.push_back("The setting " + std::string(key) + " \"" +
                                stored.toString().toStdString() + "\" " + why + ": " + used +
                                " is used");
    }

    QSettings m_store;
    std::vector<std::string>& m_corrections;
};

// The first failure of a run of writes.
class WriteResult {
public:
    // An empty m_error stands for "no failure yet", so a failure without a reason must get a text
    // of its own or it would pass for success. Later failures leave the first one in place.
    void Note(bool written, const std::string& why) {
        if (!written && m_error.empty())
            m_error = why.empty() ? "the settings file cannot be written" : why;
    }
    tl::expected<void, std::string> Result() const {
        if (m_error.empty())
            return {};
        return tl::unexpected(m_error);
    }

private:
    std::string m_error;
};

} // namespace

// Each member is assigned, and the fallbacks are the constants, not the object's present values,
// so reading into a used object gives the same as reading into a new one. The corrections come in
// the order of the reads.
std::vector<std::string> AppSettings::Read() {
    std::vector<std::string> corrections;
    SettingsReader reader(corrections);
    m_strPort = reader.String(kPort, kDefaultPort);
    m_nGpibId = reader.Number(kId, kDefaultId);
    m_strDumpFile = reader.String(kDumpFile, kDefaultDumpFile);
    m_nLastDump = reader.Number(kLastDump, kDefaultLastDump);
    m_bClassicPicture = reader.Bool(kClassicPicture, kDefaultClassicPicture);
    m_bPrintOneDotPerPixel = reader.Bool(kPrintOneDotPerPixel, kDefaultPrintOneDotPerPixel);
    m_bCopyEachCapture = reader.Bool(kCopyEachCapture, kDefaultCopyEachCapture);
    m_bNotifyOnCapture = reader.Bool(kNotifyOnCapture, kDefaultNotifyOnCapture);
    m_nRotation = reader.Rotation();
    m_bMonochromePrints = reader.Bool(kMonochromePrints, kDefaultMonochromePrints);
    m_bPrintedAspect = reader.Bool(kPrintedAspect, kDefaultPrintedAspect);
    m_strInstrumentProfile = reader.String(kInstrumentProfile, "");
    m_nPlotterAddress = reader.InRange(kPlotterAddress, kDefaultPlotterAddress, kGpibAddressRange);

    m_nEndSettleMs = reader.InRange(kEndSettleMs, kDefaultEndSettleMs, kEndSettleMsRange);
    m_nQuietSeconds = reader.InRange(kQuietSeconds, kDefaultQuietSeconds, kQuietSecondsRange);
    m_bListenOnly = reader.CaptureMode();
    m_strNetPrinterRaw = reader.String(kNetPrinterRaw, kDefaultNetPrinterRaw);
    m_strNetPrinterLpd = reader.String(kNetPrinterLpd, kDefaultNetPrinterLpd);

    // The loop below uses each pen's present colour as its fallback. Without this reset, a second
    // Read would fall back to the colours loaded earlier in place of the defaults.
    m_PlotSettings = PlotSettings{};
    for (int pen = 1; pen <= kPlotPenCount; ++pen) {
        QColor& colour = m_PlotSettings.colours.pens[static_cast<std::size_t>(pen - 1)];
        // `colour` is both the fallback and the target. The key's temporary string lives until the
        // end of the statement, so its c_str() holds through the call.
        colour = reader.Colour(PenKey(pen).c_str(), colour);
    }
    m_PlotSettings.colours.monochrome = reader.Bool(kPlotMonochrome, kDefaultPlotMonochrome);
    // The two sides are corrected separately, so one may be clamped while the other stays as
    // stored; the picture's proportions can change that way.
    m_PlotSettings.size = QSize(reader.Bounded(kPlotWidth, kDefaultPlotWidth, kPlotSideRange),
                                reader.Bounded(kPlotHeight, kDefaultPlotHeight, kPlotSideRange));
    m_PlotSettings.fit = reader.Fit();
    return corrections;
}

tl::expected<void, std::string> AppSettings::Write() const {
    WriteResult result;
    std::string why;
    // The write runs as the argument, before this body, so `why` already holds its text. Clearing
    // it keeps one key's text from being taken for the reason of a later key.
    const auto note = [&](bool written) {
        result.Note(written, why);
        why.clear();
    };
    note(Profile::WriteProfileString(kSection, kPort, m_strPort, &why));
    note(Profile::WriteProfileInt(kSection, kId, m_nGpibId, &why));
    note(Profile::WriteProfileString(kSection, kDumpFile, m_strDumpFile, &why));
    note(Profile::WriteProfileBool(kSection, kPrintOneDotPerPixel, m_bPrintOneDotPerPixel, &why));
    note(Profile::WriteProfileBool(kSection, kClassicPicture, m_bClassicPicture, &why));
    note(Profile::WriteProfileBool(kSection, kMonochromePrints, m_bMonochromePrints, &why));
    note(Profile::WriteProfileBool(kSection, kPrintedAspect, m_bPrintedAspect, &why));
    note(Profile::WriteProfileString(kSection, kInstrumentProfile, m_strInstrumentProfile, &why));
    note(Profile::WriteProfileBool(kSection, kCopyEachCapture, m_bCopyEachCapture, &why));
    note(Profile::WriteProfileBool(kSection, kNotifyOnCapture, m_bNotifyOnCapture, &why));
    note(Profile::WriteProfileInt(kSection, kPlotterAddress, m_nPlotterAddress, &why));
    note(Profile::WriteProfileInt(kSection, kEndSettleMs, m_nEndSettleMs, &why));
    note(Profile::WriteProfileInt(kSection, kQuietSeconds, m_nQuietSeconds, &why));
    // Stored as a word, not a flag; these two are the words CaptureMode accepts without a
    // correction.
    note(Profile::WriteProfileString(
        kSection, kCaptureMode, m_bListenOnly ? kCaptureModeListen : kCaptureModeController, &why));
    note(Profile::WriteProfileString(kSection, kNetPrinterRaw, m_strNetPrinterRaw, &why));
    note(Profile::WriteProfileString(kSection, kNetPrinterLpd, m_strNetPrinterLpd, &why));
    // name() gives "#rrggbb", which Colour reads back to the same red, green and blue.
    for (int pen = 1; pen <= kPlotPenCount; ++pen)
        note(Profile::WriteProfileString(
            kSection, PenKey(pen).c_str(),
            m_PlotSettings.colours.pens[static_cast<std::size_t>(pen - 1)].name().toStdString(),
            &why));
    note(Profile::WriteProfileBool(kSection, kPlotMonochrome, m_PlotSettings.colours.monochrome,
                                   &why));
    note(Profile::WriteProfileInt(kSection, kPlotWidth, m_PlotSettings.size.width(), &why));
    note(Profile::WriteProfileInt(kSection, kPlotHeight, m_PlotSettings.size.height(), &why));
    // Any fit other than Drawing is stored as the paper, matching what Fit answers by default.
    note(Profile::WriteProfileString(
        kSection, kPlotFit,
        m_PlotSettings.fit == PlotFit::Drawing ? kPlotFitDrawing : kPlotFitPaper, &why));
    return result.Result();
}

tl::expected<void, std::string> AppSettings::WriteLastDump() const {
    WriteResult result;
    std::string why;
    // Note takes `why` by reference and reads it only in its body, after the write has filled it.
    // Taken by value, it could be copied before the write ran.
    result.Note(Profile::WriteProfileInt(kSection, kLastDump, m_nLastDump, &why), why);
    return result.Result();
}

tl::expected<void, std::string> AppSettings::WriteRotation() const {
    WriteResult result;
    std::string why;
    // The turn is stored as it stands; bringing it into 0 to 270 happens in Rotation when it is
    // read.
    result.Note(Profile::WriteProfileInt(kSection, kRotation, m_nRotation, &why), why);
    return result.Result();
}

tl::expected<void, std::string> AppSettings::WriteMonochromePrints() const {
    WriteResult result;
    std::string why;
    // Uses the same key and member as Write, so either may store it, and other unsaved edits in
    // the object stay unsaved.
    result.Note(Profile::WriteProfileBool(kSection, kMonochromePrints, m_bMonochromePrints, &why),
                why);
    return result.Result();
}
