#include <QCommandLineParser>
#include <cstdio>

#include "cli/commands.h"
#include "core/picture_file.h"
#include "present/compare.h"
#include "present/image_export.h"

// zorvik-cli compare A B [-o OUT]: lays B over A, as before and after
// plots are compared. A and B are saved images or print-outs. Prints
// "compare width=<w> height=<h> first=<n> second=<n> both=<n>": the pixels
// of ink only A has, only B has, and both share. B of another size is
// scaled to A's, which a note on stderr says.
int RunCompare(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Lays the second picture over the first: ink only the first has in red, only "
                "the second has in blue, both share in black.\n") +
        kEndOfOptionsHelp);
    parser.addPositionalArgument("A", "The first picture: a saved image or a print-out.");
    parser.addPositionalArgument("B", "The second picture, scaled to A's size when it differs.");
    const QCommandLineOption output(
        {"o", "output"}, "Write the overlay to OUT, in the format of its extension.", "OUT");
    parser.addOption(output);
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return UsageError("compare needs two files, A and B");

    const std::vector<std::string> names = NativeArguments(files);
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        auto read = ReadPictureFile(names[i]);
        if (!read)
            return Fail(read.error());
        pictures[i] = std::move(*read);
    }
    const PictureComparison comparison = ComparePictures(pictures[0], pictures[1]);
    if (comparison.SecondScaled())
        std::fprintf(stderr, "zorvik-cli: %s (%d x %d) was scaled to the size of %s (%d x %d)\n",
                     names[1].c_str(), comparison.secondSize.width(),
                     comparison.secondSize.height(), names[0].c_str(), comparison.firstSize.width(),
                     comparison.firstSize.height());
    if (parser.isSet(output)) {
        const auto saved =
            SavePictureImage(comparison.overlay, NativeArgument(parser.value(output)));
        if (!saved)
            return Fail(saved.error());
    }
    std::printf("compare width=%d height=%d first=%zu second=%zu both=%zu\n",
                comparison.overlay.width, comparison.overlay.height, comparison.onlyFirst,
                comparison.onlySecond, comparison.shared);
    return 0;
}
