#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

#include "base/file_io.h"
#include "cli/commands.h"
#include "cli/profile_options.h"
#include "core/screen_grab.h"
#include "core/zorvik_app.h"
#include "link/port_use.h"
#include "present/image_export.h"

namespace {

std::string UnknownProfileText(const std::string& name, const ProfileSet& set) {
    std::string names;
    for (const InstrumentProfile& profile : set.profiles)
        names += (names.empty() ? "" : ", ") + profile.name;
    return "no instrument profile is named \"" + name + "\"; there are: " + names;
}

// The profile to run: the one named, else the "Instrument profile"
// setting, else the one remembered for the instrument's address, else none
// yet (the instrument is identified first).
tl::expected<const InstrumentProfile*, std::string> NamedProfile(const QCommandLineParser& parser,
                                                                 const QCommandLineOption& option,
                                                                 const ProfileSet& set,
                                                                 const AppSettings& settings) {
    const std::string named =
        parser.isSet(option) ? parser.value(option).toStdString() : settings.m_strInstrumentProfile;
    if (!named.empty()) {
        if (const InstrumentProfile* profile = set.Find(named))
            return profile;
        return tl::unexpected(UnknownProfileText(named, set));
    }
    return set.Find(RememberedProfile(settings.m_nGpibId));
}

// The next free dump name under the pattern; the counter is stored.
std::string NextDumpName(CZorvikApp& app) {
    int number = app.Settings().m_nLastDump;
    std::string name;
    for (int tries = 0; tries < CZorvikApp::kMaxDumpTries; ++tries) {
        name = app.DumpFileName(++number);
        if (!QFileInfo::exists(QString::fromStdString(name)))
            break;
    }
    if (const auto stored = app.StoreLastDump(number); !stored)
        std::fprintf(stderr, "zorvik-cli: warning: the dump counter is not stored: %s\n",
                     stored.error().c_str());
    return name;
}

// An image file sent as it is (PNG, BMP, GIF), written in the format of the
// name's extension.
tl::expected<std::string, std::string> SaveImageFile(const QImage& image, const std::string& name) {
    const QByteArray format = QFileInfo(QString::fromStdString(name)).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return tl::unexpected(writer.errorString().toStdString());
    const auto committed =
        CommitFile(name, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
    if (!committed)
        return tl::unexpected(committed.error().text);
    return name;
}

// Decodes the picture's bytes as a capture is decoded (in whichever printer
// language they are, image files included) and writes it. The classic
// picture reads only PCL and HP-GL, so there an image file is written as Qt
// reads it.
tl::expected<std::string, std::string>
SavePicture(CZorvikApp& app, const std::vector<uint8_t>& payload, const std::string& name) {
    app.AppendCapture(payload);
    app.DecodeCapture(CZorvikApp::CaptureEnd::Whole);
    const std::string caption = app.CaptureCaption();
    if (const std::optional<Plot>& plot = app.CapturedPlot())
        return SaveDumpPlot(*plot, name, app.PlotOptions(caption));
    if (!app.Settings().m_bClassicPicture) {
        if (!app.PictureError().empty())
            return tl::unexpected(app.PictureError());
        if (const DotPicture shown = app.ShownDots(); !shown.IsNull())
            return SaveDumpPicture(shown, name, app.PrintedPage(caption));
    } else if (app.Picture().m_nRows > 0) {
        return SaveDumpImage(app.Raster(), name, app.PrintedPage(caption));
    } else if (const QImage image =
                   QImage::fromData(payload.data(), static_cast<int>(payload.size()));
               !image.isNull()) {
        return SaveImageFile(image, name);
    }
    return tl::unexpected("the instrument's reply (" + std::to_string(payload.size()) +
                          " bytes) holds no picture Zorvik can read");
}

} // namespace

// zorvik-cli grab [--port P] [--profile NAME] [-o FILE]: asks the instrument
// for its screen with an instrument profile, and saves the picture under the
// dump pattern's next number (or as FILE), printing its path.
int RunGrab(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Asks the instrument for its screen with an instrument profile and saves the picture: "
        "as FILE, or under the dump pattern's next number. Prints the saved path.");
    const QCommandLineOption profileOption(
        "profile",
        "The instrument profile to run (default: the \"Instrument profile\" setting, else the "
        "profile matched to the instrument, identified first when none is remembered).",
        "NAME");
    const QCommandLineOption output(
        {"o", "output"}, "Save the picture as FILE, in the format of its extension.", "FILE");
    parser.addOptions({PortOption(), profileOption, output});
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;

    CZorvikApp app;
    AppSettings settings = StoredSettings();
    ApplyPortOption(parser, settings);
    app.UseSettings(settings);
    const ProfileSet profiles = LoadProfilesReporting();
    auto named = NamedProfile(parser, profileOption, profiles, app.Settings());
    if (!named)
        return Fail(QString::fromStdString(named.error()));
    const InstrumentProfile* profile = *named;
    if (profile && profile->role == ProfileRole::Controller)
        return Fail(QString::fromStdString(ControllerProfileText(*profile)));

    const auto grabbed = UseProgramPort(
        app.Port(), app.Settings().m_strPort, [&]() -> tl::expected<GrabResult, std::string> {
            if (!profile) {
                const Identity identity = IdentifyOnPort(app.Port(), profiles);
                if (identity.query.empty())
                    return tl::unexpected(NoAnswerText(profiles));
                if (!identity.profile)
                    return tl::unexpected(
                        "No instrument profile matches the instrument's identity \"" +
                        identity.answer + "\": name one with --profile NAME.");
                profile = identity.profile;
                RememberMatch(app.Settings().m_nGpibId, *profile);
                if (profile->role == ProfileRole::Controller)
                    return tl::unexpected(ControllerProfileText(*profile));
            }
            return RunProfileGrab(app.Port(), *profile);
        });
    if (!grabbed)
        return Fail(QString::fromStdString(grabbed.error()));

    const std::string name =
        parser.isSet(output) ? parser.value(output).toStdString() : NextDumpName(app);
    const auto saved = SavePicture(app, grabbed->payload, name);
    if (!saved)
        return Fail(QString::fromStdString(saved.error()));
    std::printf("%s\n", name.c_str());
    return 0;
}
