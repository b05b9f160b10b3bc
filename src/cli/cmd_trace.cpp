#include <QCommandLineParser>
#include <cstdio>
#include <vector>

#include "capture/plot_trace.h"
#include "cli/commands.h"
#include "core/trace_export.h"

// zorvik-cli trace FILE... [-o OUT.csv]: the traces of each plot as CSV,
// on stdout or into OUT. A file that cannot be read or holds no plot is
// named on stderr and the others are still read; the status is 1 when one
// failed or no file held a trace.
int RunTrace(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Writes the traces of plots as CSV: each point in graticule divisions and, when "
                "the plot's labels give the scale, in frequency and level.\n") +
        kEndOfOptionsHelp);
    parser.addPositionalArgument("FILE", "Dump files holding plots.", "FILE...");
    const QCommandLineOption output({"o", "output"}, "Write the CSV to OUT (default: stdout).",
                                    "OUT.csv");
    parser.addOption(output);
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError("trace needs at least one FILE");

    std::vector<NamedTraces> plots;
    bool failed = false;
    std::size_t traces = 0;
    for (const std::string& file : NativeArguments(files)) {
        const auto plot = OpenPlotFile(file);
        if (!plot) {
            failed = true;
            Fail(plot.error());
            continue;
        }
        NamedTraces named{files.size() > 1 ? file : std::string(), ExtractTraces(*plot)};
        if (named.traces.traces.empty())
            Fail(file + ": no trace in the plot");
        traces += named.traces.traces.size();
        plots.push_back(std::move(named));
    }
    if (plots.empty())
        return 1;
    const std::string csv = TracesCsv(plots);
    if (parser.isSet(output)) {
        if (const auto saved = SaveTraceCsv(NativeArgument(parser.value(output)), csv); !saved)
            return Fail(saved.error());
    } else {
        std::fputs(csv.c_str(), stdout);
    }
    return failed || traces == 0 ? 1 : 0;
}
