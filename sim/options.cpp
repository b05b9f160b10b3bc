/*
 * Turns the command line into a SimRequest by way of one table, kOptions, which also supplies the
 * option list in the help text. ParseOptions finds the entry for an argument, fetches its value if
 * it takes one, and lets the entry's function check and store it in the shared SimOptions. The
 * first failure ends parsing with a message. Rules about combinations are checked after the last
 * argument, so the order of the options does not matter to them.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "instrument.h"

namespace {

// Accepts a plain decimal number that fills the whole text: "12" passes, while "12x", "-1", an
// empty text and a number too large for size_t are refused.
bool ReadSize(const char* text, std::size_t& value) {
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// The minimum is tested after the number has been stored, so a refused value may already be in the
// field. That does no harm in ParseOptions, which returns an error in place of the request.
bool ReadInt(const char* text, int& value, int minimum) {
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= minimum;
}

// An empty text is refused because an empty field stands for an option that was not given.
bool SetText(std::string& field, const char* text) {
    field = text;
    return !field.empty();
}

// Needs at least one character read and nothing left over, so "0.5" passes and "0.5s" does not.
// Zero is refused as well, since printEvery uses 0 to mean no timer.
bool ReadSeconds(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && *end == '\0' && end != text && value > 0;
}

// One command-line option: its name, the name of its value (nullptr for a
// flag), its help line, and how it is stored.
struct OptionEntry {
    const char* name;
    const char* value;
    const char* help;
    // Returns false to refuse the value. A flag's function gets an empty string and ignores it.
    bool (*apply)(SimOptions&, const char*);
};

// A new option needs just an entry here, unless it takes more than one value, as --lan-printer
// does. The functions capture nothing, which lets them be stored as plain pointers. Several flags
// return the result of their assignment, which is true.
constexpr OptionEntry kOptions[] = {
    {"--link", "PATH", "symlink PATH to the pty's slave (removed at exit)",
     [](SimOptions& o, const char* v) { return SetText(o.link, v); }},
    {"--tcp", "ADDR:PORT", "serve on TCP as a LAN adapter (port 0: a free one) instead of a pty",
     [](SimOptions& o, const char* v) { return SetText(o.tcp, v); }},
    {"--print-every", "SECONDS", "print the screen every SECONDS (fractions allowed)",
     [](SimOptions& o, const char* v) { return ReadSeconds(v, o.printEvery); }},
    {"--print-on-connect", nullptr,
     "print once after each set of set-up lines (with --plot-controller: once the adapter "
     "listens at the plotter's address)",
     [](SimOptions& o, const char*) { return o.printOnConnect = true; }},
    {"--trickle", "BYTES", "send a print in chunks of BYTES with pauses",
     [](SimOptions& o, const char* v) { return ReadSize(v, o.trickle) && o.trickle > 0; }},
    {"--trickle-ms", "MS", "pause between trickled chunks (default 10)",
     [](SimOptions& o, const char* v) { return ReadInt(v, o.trickleMs, 0); }},
    {"--vanish-after", "BYTES", "close the pty after BYTES of a print and exit",
     [](SimOptions& o, const char* v) {
         // Read into a local first because the field is an optional: 0 is a valid limit, distinct
         // from no limit at all.
         std::size_t n = 0;
         if (!ReadSize(v, n))
             return false;
         o.vanishAfter = n;
         return true;
     }},
    {"--garbage", nullptr, "send noise (no ESC, no form feed) around each print",
     [](SimOptions& o, const char*) { return o.garbage = true; }},
    {"--write-print", "FILE", "write the bytes of one print to FILE and exit",
     [](SimOptions& o, const char* v) { return SetText(o.writePrint, v); }},
    {"--print-number", "N", "the print --write-print writes (default 1)",
     [](SimOptions& o, const char* v) { return ReadInt(v, o.printNumber, 1); }},
    {"--state", "FILE", "start with FILE's bytes as the instrument state block",
     [](SimOptions& o, const char* v) { return SetText(o.stateFile, v); }},
    {"--record", "FILE", "append every byte received from the client to FILE",
     [](SimOptions& o, const char* v) { return SetText(o.recordFile, v); }},
    {"--state-out", "FILE", "write the state block to FILE at start and on each change",
     [](SimOptions& o, const char* v) { return SetText(o.stateOutFile, v); }},
    {"--compress", "MODE", "send the rows compressed: 0 raw, 1 run-length, 2 PackBits, 3 delta",
     [](SimOptions& o, const char* v) { return ReadInt(v, o.compress, 0) && o.compress <= 3; }},
    {"--planes", "N", "send each row as N planes (1 to 8) whose OR is the picture",
     [](SimOptions& o, const char* v) { return ReadInt(v, o.planes, 1) && o.planes <= 8; }},
    {"--language", "NAME",
     "print the screen in NAME: pcl (the default; --compress and --planes apply), escp9 and "
     "escp24 (Epson 9- and 24-pin), escp2 and escp2-colour (Epson raster), dpu411 (Seiko "
     "thermal printer), or as a bmp, pcx, tiff or eps file",
     [](SimOptions& o, const char* v) {
         const auto language = PrintLanguageNamed(v);
         if (language)
             o.language = *language;
         return language.has_value();
     }},
    {"--plot", nullptr, "plot the screen as HP-GL in place of printing a raster",
     [](SimOptions& o, const char*) {
         // This and --plot-controller set the same field, so the later of the two on the command
         // line wins.
         o.plotting = Plotting::Talker;
         return true;
     }},
    {"--plot-controller", nullptr,
     "plot as the bus controller to a plotter at address 5 (the adapter in device mode there, "
     "++mode 0 and ++addr 5): ask it OI OP OH OF OS, each answer a line, then plot",
     [](SimOptions& o, const char*) {
         o.plotting = Plotting::Controller;
         return true;
     }},
    {"--identity", "TEXT",
     "the instrument's identity (default HP8563E,ZORVIK-SIM,1.0): four fields separated by "
     "commas answer *IDN? and OUTPIDEN;, other text ID; and ID?",
     [](SimOptions& o, const char* v) { return SetText(o.identity, v); }},
    {"--talk-only", nullptr,
     "print in talk-only mode: only while the adapter listens in device mode (++mode 0, "
     "++lon 1); with --print-on-connect, once it starts listening",
     [](SimOptions& o, const char*) { return o.talkOnly = true; }},
    {"--lan-printer", "raw|lpd HOST:PORT",
     "print to a network printer at HOST:PORT instead of serving a line: raw (one connection a "
     "print) or lpd (an RFC 1179 job); --print-on-connect prints once at start",
     [](SimOptions& o, const char* v) {
         // Checks just the first of the option's two values; ParseOptions takes the address that
         // follows.
         o.lanPrinter = v;
         return o.lanPrinter == "raw" || o.lanPrinter == "lpd";
     }},
    {"--log-sent", nullptr,
     "log on stderr the wall-clock time at which the last byte of each print was written "
     "(\"zorvik-sim: print N sent at SECONDS.NANOSECONDS\"), for latency measurements",
     [](SimOptions& o, const char*) { return o.logSent = true; }},
    {"--verbose", nullptr, "log every line received on stderr",
     [](SimOptions& o, const char*) { return o.verbose = true; }},
};

} // namespace

std::string Usage() {
    std::string text = "Usage: zorvik-sim [options]\n"
                       "A simulated GPIB adapter and instrument on a pseudo-terminal\n"
                       "(or, with --tcp, on a TCP port as a LAN adapter).\n"
                       "Prints the terminal's path (or 127.0.0.1:<port>) on its first line,\n"
                       "serves until killed.\n";
    for (const OptionEntry& entry : kOptions) {
        std::string left = std::string("  ") + entry.name;
        if (entry.value)
            left += std::string(" ") + entry.value;
        // Help texts start at column 28, with at least one space before them. "  --tcp ADDR:PORT"
        // is 17 characters and is padded to 28, while "  --lan-printer raw|lpd HOST:PORT" is 33
        // and grows to 34, pushing its help text to the right.
        left.resize(std::max<std::size_t>(left.size() + 1, 28), ' ');
        text += left + entry.help + "\n";
    }
    text += "Requests it answers (lines for the instrument; commands end at ';'):\n";
    return text + Instrument::RequestHelp();
}

tl::expected<SimRequest, std::string> ParseOptions(int argc, char** argv) {
    SimRequest request;
    SimOptions& options = request.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // Help ends parsing at once, so later arguments are not looked at, but a mistake before it
        // is still reported as an error.
        if (arg == "--help" || arg == "-h") {
            request.help = true;
            return request;
        }
        const OptionEntry* found = nullptr;
        // Names must match in full: there are no abbreviations, and "--tcp=ADDR:PORT" is an
        // unknown option because the value has to be a separate argument.
        for (const OptionEntry& entry : kOptions)
            if (arg == entry.name)
                found = &entry;
        if (!found)
            return tl::unexpected("unknown option '" + std::string(arg) + "'\n" + Usage());
        const char* value = "";
        if (found->value) {
            if (i + 1 >= argc)
                return tl::unexpected(std::string(found->name) + " needs " + found->value);
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with "--". Moving i here keeps the loop from reading it as an option.
            value = argv[++i];
        }
        if (!found->apply(options, value))
            return tl::unexpected(std::string("bad value for ") + found->name + ": '" + value +
                                  "'");
        // The second value is fetched here because a table entry describes one. For "--lan-printer
        // lpd HOST:PORT" as arguments 1 to 3, i is 2 by now, the address is argument 3, and the
        // extra step makes the loop go on at 4. The address is checked just for being non-empty;
        // its form is left to LanPrinterClient.
        if (arg == "--lan-printer") {
            if (i + 1 >= argc || !SetText(options.lanPrinterAddress, argv[i + 1]))
                return tl::unexpected(std::string("--lan-printer needs raw|lpd HOST:PORT"));
            ++i;
        }
    }
    // Printing to a network printer leaves no adapter line to serve, so options that shape that
    // line or depend on the adapter's mode are refused. Plain --plot is still accepted, as it
    // changes what a print contains and not how it travels.
    const bool serving = options.lanPrinter.empty();
    if (!serving && (!options.tcp.empty() || !options.link.empty() || options.talkOnly ||
                     options.plotting == Plotting::Controller))
        return tl::unexpected(
            std::string("--lan-printer prints to a network printer: it does not go with --tcp, "
                        "--link, --talk-only or --plot-controller"));
    if (options.talkOnly && options.plotting == Plotting::Controller)
        return tl::unexpected(std::string(
            "--talk-only does not go with --plot-controller (a controller is no talker only)"));
    return request;
}
