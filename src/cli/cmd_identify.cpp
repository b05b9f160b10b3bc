#include <QCommandLineParser>
#include <cstdio>

#include "cli/commands.h"
#include "cli/profile_options.h"
#include "core/screen_grab.h"
#include "core/zorvik_app.h"
#include "link/port_use.h"

// zorvik-cli identify [--port P]: asks the instrument who it is (*IDN?,
// then ID?, then the other queries the profiles use), prints its answer and
// the profile that matches it, and remembers that profile for the
// instrument's GPIB address.
int RunIdentify(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Asks the instrument for its identity and names the instrument profile that matches "
        "it:\n  answer=<text>\n  profile=<name|none>");
    parser.addOption(PortOption());
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;

    CZorvikApp app;
    AppSettings settings = StoredSettings();
    ApplyPortOption(parser, settings);
    app.UseSettings(settings);
    const ProfileSet profiles = LoadProfilesReporting();
    const auto identified = UseProgramPort(app.Port(), app.Settings().m_strPort,
                                           [&] { return IdentifyOnPort(app.Port(), profiles); });
    if (!identified)
        return Fail(QString::fromStdString(identified.error()));
    const Identity& identity = *identified;
    std::printf("answer=%s\nprofile=%s\n", identity.answer.c_str(),
                identity.profile ? identity.profile->name.c_str() : "none");
    if (identity.query.empty())
        return Fail(QString::fromStdString(NoAnswerText(profiles)));
    if (identity.profile)
        RememberMatch(app.Settings().m_nGpibId, *identity.profile);
    return 0;
}
