// The scale a spectrum analyser prints beside its graticule, read from
// the plot's labels: centre and span or start and stop for the frequency
// axis, the reference level and the decibels per division for the level
// axis, and the marker read-out.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "capture/plot_trace.h"

namespace {

char Up(char c) {
    // The cast matters: toupper and its kin are undefined for a negative char, which a byte above
    // 127 can be.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool Alpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool Digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A value as printed: a number and its unit.
struct Value {
    double number = 0;
    enum class Unit { None, Hz, DbLevel, Db } unit = Unit::None;
    double factor = 1;     // of Hz
    std::string levelUnit; // dBm, dBuV, dBmV
    std::size_t end = 0;   // just past the unit
};

// Reads "  -12.5 MHz" or ": .0 DBM" from pos: a number (digits may come in
// groups of three after a blank, "3 000.000 000 MHz"), then its unit.
std::optional<Value> ReadValue(const std::string& text, std::size_t pos) {
    // Gives nothing when no number stands here. A number with an unknown unit or none is still
    // returned, with Unit::None, so callers must check the unit before they use the value.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ':' || text[pos] == '='))
        ++pos;
    std::string digits;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        digits += text[pos++];
    bool any = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (Digit(c) || c == '.') {
            digits += c;
            any = any || Digit(c);
            ++pos;
            continue;
        }
        // A blank between groups of three digits.
        if (c == ' ' && any && pos + 3 < text.size() + 1 && Digit(text[pos + 1]) &&
            pos + 3 < text.size() && Digit(text[pos + 2]) && Digit(text[pos + 3]) &&
            (pos + 4 >= text.size() || !Digit(text[pos + 4]))) {
            // Only the blank is dropped, the loop then takes the digits: "3 000.000 000" becomes
            // 3000.000000. Exactly three digits must follow, so "5 20" ends after the 5 and "5
            // 2000" does too.
            ++pos;
            continue;
        }
        break;
    }
    if (!any)
        return std::nullopt;
    Value value;
    // Converts as much as forms a number, so "1.2.3" yields 1.2; a value too large for a double is
    // refused by the finite check.
    if (std::sscanf(digits.c_str(), "%lf", &value.number) != 1 || !std::isfinite(value.number))
        return std::nullopt;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    std::string unit;
    std::size_t end = pos;
    // Stopping at six characters is enough to tell the units apart, since the longest known one
    // has four: a longer word still matches none of them.
    while (end < text.size() && (Alpha(text[end]) || text[end] == kBoxGlyph) && unit.size() < 6)
        unit += Up(text[end++]);
    value.end = end;
    static const struct {
        const char* name;
        double factor;
    } frequencies[] = {{"HZ", 1}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"GHZ", 1e9}};
    for (const auto& f : frequencies)
        if (unit == f.name) {
            value.unit = Value::Unit::Hz;
            value.factor = f.factor;
            return value;
        }
    if (unit == "DBM") {
        value.unit = Value::Unit::DbLevel;
        value.levelUnit = "dBm";
    } else if (unit == "DBMV") {
        // Must be tested before the next case, which accepts any third character and would report
        // "DBMV" as dBuV.
        value.unit = Value::Unit::DbLevel;
        value.levelUnit = "dBmV";
    } else if (unit.size() == 4 && unit.compare(0, 2, "DB") == 0 && unit[3] == 'V') {
        value.unit = Value::Unit::DbLevel; // dBuV, dBµV
        value.levelUnit = "dBuV";
    } else if (unit == "DB") {
        value.unit = Value::Unit::Db;
    } else {
        // The word was no unit, so end goes back to where it begins and the caller can read on
        // from there.
        value.end = pos;
    }
    return value;
}

// The places where a word stands on its own in text, case aside.
std::vector<std::size_t> FindWord(const std::string& text, const std::string& word) {
    // Word must be given in capitals, as only the text is raised. Letters alone extend a word:
    // "SPAN" is found in "SPAN10" but not in "SPANS".
    std::vector<std::size_t> found;
    // Written as a sum because the sizes are unsigned: text.size() - word.size() would wrap round
    // for a text shorter than the word.
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (i > 0 && Alpha(text[i - 1]))
            continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k)
            same = Up(text[i + k]) == word[k];
        if (same && (i + word.size() == text.size() || !Alpha(text[i + word.size()])))
            found.push_back(i);
    }
    return found;
}

// A keyword followed by a value of the wanted unit, perhaps after a word
// such as "LVL" or "FREQ": the value and the words as printed.
struct Found {
    Value value;
    std::string source;
};

// Tries every word on one line before going to the next, so an earlier line wins over an earlier
// word. A place whose value has another unit is passed over and the search goes on.
std::optional<Found> Keyword(const std::vector<std::string>& lines,
                             std::initializer_list<const char*> words, Value::Unit unit) {
    for (const std::string& line : lines)
        for (const char* word : words)
            for (const std::size_t at : FindWord(line, word)) {
                std::size_t pos = at + std::string(word).size();
                // One word may stand between: "REF LVL", "CENTER FREQ".
                for (int skip = 0; skip < 2; ++skip) {
                    // For "REF LVL -10 DBM" the first try stops at the L of LVL, the code below
                    // steps over that word, and the second try reads -10 dBm.
                    const std::optional<Value> value = ReadValue(line, pos);
                    if (value && value->unit == unit) {
                        std::string source = line.substr(at, value->end - at);
                        // Runs of blanks shrink to one, as the source is shown in a note and the
                        // plot may pad its labels.
                        source.erase(
                            std::unique(source.begin(), source.end(),
                                        [](char a, char b) { return a == ' ' && b == ' '; }),
                            source.end());
                        return Found{*value, source};
                    }
                    std::size_t next = pos;
                    while (next < line.size() && (line[next] == ' ' || line[next] == '.'))
                        ++next;
                    std::size_t wordEnd = next;
                    while (wordEnd < line.size() && Alpha(line[wordEnd]))
                        ++wordEnd;
                    // No word to step over, for example because a number of the wrong unit stands
                    // here: a second try would read the same thing.
                    if (wordEnd == next)
                        break;
                    pos = wordEnd;
                }
            }
    return std::nullopt;
}

// "10 DB/" or "10dB/div": decibels per division.
std::optional<Found> PerDivision(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Begins only at the first character of a number, so that the tail of one, such as the
            // 0 of 10, is not taken for a value.
            if (!(Digit(line[i]) || line[i] == '.') ||
                (i > 0 && (Digit(line[i - 1]) || line[i - 1] == '.')))
                continue;
            const std::optional<Value> value = ReadValue(line, i);
            // Zero is refused as well, since at 0 dB per division every row would have the same
            // level.
            if (!value || value->unit != Value::Unit::Db || value->number <= 0)
                continue;
            std::size_t pos = value->end;
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            // The slash tells a scale from a plain decibel figure such as "10 DB". The source ends
            // with it, so "10dB/div" is noted as "10dB/".
            if (pos < line.size() && line[pos] == '/')
                return Found{*value, line.substr(i, pos + 1 - i)};
        }
    return std::nullopt;
}

} // namespace

// Labels written left to right are joined into printed lines, from the top down. Labels in other
// directions each stay a line of their own and come first in the result, so the keyword searches
// see them first.
std::vector<std::string> PlotLabelLines(const Plot& plot) {
    std::vector<const PlotLabel*> across;
    std::vector<std::string> lines;
    for (const PlotLabel& label : plot.labels) {
        if (label.directionX > 0.99 && std::abs(label.directionY) < 0.1)
            across.push_back(&label);
        else
            lines.push_back(label.text);
    }
    std::stable_sort(across.begin(), across.end(), [](const PlotLabel* a, const PlotLabel* b) {
        return a->start.y > b->start.y;
    });
    std::size_t i = 0;
    while (i < across.size()) {
        // Measured from the row's highest label, not from the one before, so labels that step down
        // slowly do not all chain into one row. A character height of 10 allows a drop of 4. The
        // label at i always fits, so every round uses up at least one.
        const double tolerance = 0.3 * std::abs(across[i]->charHeight) + 1;
        std::size_t end = i;
        while (end < across.size() && across[i]->start.y - across[end]->start.y <= tolerance)
            ++end;
        std::vector<const PlotLabel*> row(across.begin() + static_cast<std::ptrdiff_t>(i),
                                          across.begin() + static_cast<std::ptrdiff_t>(end));
        std::stable_sort(row.begin(), row.end(), [](const PlotLabel* a, const PlotLabel* b) {
            return a->start.x < b->start.x;
        });
        std::string text;
        double reach = 0;
        for (const PlotLabel* label : row) {
            // No printed line is longer: a row of labels past it goes on
            // as a line of its own.
            if (text.size() > kMaxLabelLength) {
                lines.push_back(std::move(text));
                text.clear();
            }
            // A gap wider than half a character becomes one blank: with an advance of 8, "REF" at
            // x 100 reaches 124, so a label at 130 is set apart and one at 127 is joined on.
            if (!text.empty() && label->start.x - reach > 0.5 * std::abs(label->advance))
                text += ' ';
            text += label->text;
            reach = label->start.x + static_cast<double>(label->text.size()) * label->advance;
        }
        lines.push_back(std::move(text));
        i = end;
    }
    return lines;
}

// The two axes are read independently, and each is filled in only when both of its parts were
// found; otherwise its fields keep their defaults.
TraceScale ReadTraceScale(const std::vector<std::string>& lines) {
    TraceScale scale;
    const auto centre = Keyword(lines, {"CENTER", "CENTRE", "CF", "CTR"}, Value::Unit::Hz);
    const auto span = Keyword(lines, {"SPAN"}, Value::Unit::Hz);
    const auto start = Keyword(lines, {"START", "STRT", "STR"}, Value::Unit::Hz);
    const auto stop = Keyword(lines, {"STOP", "STP"}, Value::Unit::Hz);
    // Centre and span come before start and stop when a plot has both. 100 MHz with a span of 10
    // MHz gives 95 to 105 MHz. A span of zero has no width to spread over the columns, so start
    // and stop are tried instead.
    if (centre && span && span->value.number > 0) {
        const double c = centre->value.number * centre->value.factor;
        const double s = span->value.number * span->value.factor;
        scale.startHz = c - s / 2;
        scale.stopHz = c + s / 2;
        scale.xSource = centre->source + " " + span->source;
    } else if (start && stop) {
        scale.startHz = start->value.number * start->value.factor;
        scale.stopHz = stop->value.number * stop->value.factor;
        scale.xSource = start->source + " " + stop->source;
    }
    const auto reference = Keyword(lines, {"REF", "RL", "REFERENCE", "REF."}, Value::Unit::DbLevel);
    const auto perDivision = PerDivision(lines);
    if (reference && perDivision) {
        // Levels need no factor, unlike the frequencies: the number is already in the unit kept in
        // levelUnit.
        scale.referenceLevel = reference->value.number;
        scale.levelPerDivision = perDivision->value.number;
        scale.levelUnit = reference->value.levelUnit;
        scale.ySource = reference->source + " " + perDivision->source;
    }
    return scale;
}

// Takes the first marker word followed directly by a level and a frequency, in either order;
// unlike Keyword it allows no word between.
std::optional<TraceMarker> ReadTraceMarker(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        for (const char* word : {"MKR", "MARKER", "MKR1", "M1"})
            for (const std::size_t at : FindWord(line, word)) {
                std::optional<double> level, frequency;
                std::size_t pos = at + std::string(word).size();
                for (int n = 0; n < 3 && (!level || !frequency); ++n) {
                    const std::optional<Value> value = ReadValue(line, pos);
                    if (!value)
                        break;
                    // Each kind is taken once: a second value of the same kind, or one of another
                    // unit, ends the try at this place.
                    if (value->unit == Value::Unit::Hz && !frequency)
                        frequency = value->number * value->factor;
                    else if (value->unit == Value::Unit::DbLevel && !level)
                        level = value->number;
                    else
                        break;
                    // Moves only past values that were taken, so the source text ends with the
                    // last of them.
                    pos = value->end;
                }
                if (level && frequency)
                    return TraceMarker{*level, *frequency, line.substr(at, pos - at)};
            }
    return std::nullopt;
}
