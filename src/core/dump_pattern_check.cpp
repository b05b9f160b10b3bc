/*
 * Checks a dump name pattern in two independent steps, first how many numbers it holds and then
 * whether the name it yields has an image format, so one pattern can earn a warning from each.
 */
#include "core/dump_pattern_check.h"

#include "capture/dump_name.h"
#include "present/encoder_table.h"

namespace {

// Begins with a colon because it is joined straight onto the clause that names the fault; the
// missing-number case has its own wording.
constexpr const char* kTakenAsText =
    ": it is taken as it stands, with \"-<number>\" added before the extension.";

} // namespace

std::vector<std::string> DumpPatternWarnings(const std::string& pattern) {
    std::vector<std::string> warnings;
    switch (DumpPatternNumbers(pattern)) {
    case PatternNumbers::One:
        break;
    case PatternNumbers::None:
        warnings.push_back("The pattern has no number (such as %04d): every dump would get the "
                           "same name, so \"-<number>\" is added before the extension.");
        break;
    case PatternNumbers::Several:
        warnings.push_back(std::string("The pattern has more than one number") + kTakenAsText);
        break;
    case PatternNumbers::Unusable:
        warnings.push_back(
            std::string("The pattern has a % that is no number (such as %04d; %% gives a "
                        "percent sign)") +
            kTakenAsText);
        break;
    }
    // The extension is judged on a finished name, not on the raw pattern; 1 is merely a sample
    // number, so "scr%04d.png" is tested as "scr0001.png".
    const std::string name = NumberedDumpName(pattern, 1);
    if (!FindImageEncoder(name)) {
        const std::string ext = ImageExtension(name);
        // An empty ext means there is nothing to quote, so that case gets its own sentence.
        warnings.push_back(ext.empty() ? "No image format: the name has no extension, such as "
                                         ".png, .gif, .jpeg or .bmp."
                                       : "No image format for " + ext +
                                             ": end the name in .png, .gif, .jpeg, .bmp or "
                                             "another image format's extension.");
    }
    return warnings;
}
