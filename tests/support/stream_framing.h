#pragma once

// Runs the stream framer over a stream the way a capture does: the bytes
// arrive in pieces, the framer is passed every byte of the print in hand
// on each call, and a print is taken off at each cut.

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "capture/stream_framer.h"
#include "support/bytes.h"

namespace TestSupport {

// What framing a whole stream gives.
struct Framed {
    std::vector<std::size_t> lengths; // of each print cut off, in order
    bool ended = false;               // the last print's end was seen
    bool holdsPrint = false;
    QByteArray language;
};

// The stream arriving in pieces of `piece` bytes (0: at once).
inline Framed FrameStream(const QByteArray& stream, qsizetype piece = 0) {
    StreamFramer framer;
    Framed framed;
    QByteArray dump;
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(stream.size(), 1);
    for (qsizetype at = 0; at < stream.size(); at += step) {
        dump += stream.mid(at, step);
        while (const auto length = framer.Update(Span(dump))) {
            framed.lengths.push_back(*length);
            dump.remove(0, qsizetype(*length));
        }
    }
    framed.ended = framer.Ended();
    framed.holdsPrint = framer.HoldsPrint();
    framed.language = QByteArray(framer.Language().data(), qsizetype(framer.Language().size()));
    return framed;
}

} // namespace TestSupport
