/*
 * Turns a print number into bytes: with plotting on, the options' language, compression and planes
 * play no part.
 */
#include "print_job.h"

#include "plot_screen.h"
#include "print_languages.h"

std::vector<uint8_t> PrintOf(const SimOptions& options, int printNumber) {
    return options.plotting != Plotting::Off
               ? PlotBytes(printNumber)
               : PrintIn(options.language, printNumber, {options.compress, options.planes});
}
