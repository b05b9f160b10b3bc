#include "capture/plot_detector.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;
// A label or comment that opens a chain and finds no end within this many
// bytes is taken for text that happens to hold "LB" or "CO": it keeps the
// search linear in a long stream of text.
constexpr std::size_t kMaxOpeningText = 1000;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

} // namespace

// Follows the chain of instructions as the lexer finds them.
class PlotDetector::Sink final : public Hpgl::LexerSink {
public:
    explicit Sink(PlotDetector& detector) : m_detector(detector) {}

    std::span<const uint8_t> stream;
    std::size_t restartAt = kNone;

    void Begin(Hpgl::Instruction instruction, std::size_t offset) override {
        if (m_detector.m_verdict != Verdict::Undecided)
            return;
        const std::size_t at = m_detector.m_base + offset;
        if (!Capitals(at)) {
            // Not read as an instruction here: what follows its letters is
            // looked at afresh.
            Break();
            restartAt = at + 2;
            return;
        }
        if (!m_inChain) {
            m_inChain = true;
            m_chainStart = at;
            m_known = 0;
        }
        const Hpgl::Body body = Hpgl::Info(instruction).body;
        if (body == Hpgl::Body::Text || body == Hpgl::Body::Comment ||
            body == Hpgl::Body::Encoded) {
            m_open = Open::CountAtEnd;
            if (m_known == 0 && m_chainStart == at) {
                m_detector.m_openingText = true;
                m_detector.m_openingAt = at;
                m_detector.m_openingEnd =
                    body == Hpgl::Body::Text ? m_detector.m_lexer->Terminator() : uint8_t(';');
            }
            return;
        }
        m_open = Open::None;
        Count();
    }

    void Number(double) override {}
    void Char(uint8_t) override {}

    void End(bool complete) override {
        if (m_detector.m_verdict != Verdict::Undecided)
            return;
        if (m_open == Open::CountAtEnd)
            Count();
        else if (m_open == Open::Unknown && !complete)
            Break();
        m_open = Open::None;
    }

    void Unknown(std::size_t offset) override {
        if (m_detector.m_verdict != Verdict::Undecided)
            return;
        const std::size_t at = m_detector.m_base + offset;
        if (!Capitals(at)) {
            Break();
            return;
        }
        if (!m_inChain) {
            // Unknown letters go on a chain but never open one: the
            // second letter may begin a known instruction.
            restartAt = at + 1;
            return;
        }
        m_open = Open::Unknown;
    }

    void Stray(uint8_t, std::size_t) override { Break(); }

    void Break() {
        m_inChain = false;
        m_known = 0;
        m_open = Open::None;
    }

private:
    enum class Open { None, CountAtEnd, Unknown };

    bool Capitals(std::size_t at) const {
        return at + 1 < stream.size() && Hpgl::IsUpper(stream[at]) && Hpgl::IsUpper(stream[at + 1]);
    }

    void Count() {
        if (++m_known < 3)
            return;
        m_detector.m_verdict = Verdict::Plot;
        m_detector.m_start = m_chainStart;
    }

    PlotDetector& m_detector;
    bool m_inChain = false;
    std::size_t m_chainStart = 0;
    int m_known = 0;
    Open m_open = Open::None;
};

PlotDetector::PlotDetector()
    : m_sink(std::make_unique<Sink>(*this)), m_lexer(std::make_unique<Hpgl::Lexer>(*m_sink)) {}

PlotDetector::~PlotDetector() = default;

void PlotDetector::Restart(std::size_t at) {
    m_base = at;
    m_pos = at;
    m_lexer = std::make_unique<Hpgl::Lexer>(*m_sink);
}

// ESC*b...W (a raster row) or ESC*r...A (a raster start), values and
// lower-case parameter letters between.
void PlotDetector::RasterByte(uint8_t b) {
    switch (m_rasterState) {
    case 1:
        m_rasterState = b == '*' ? 2 : 0;
        break;
    case 2:
        m_rasterState = b == 'b' || b == 'r' ? 3 : 0;
        m_rasterFinal = b == 'b' ? 'W' : 'A';
        break;
    case 3:
        if (b == m_rasterFinal) {
            m_verdict = Verdict::NotPlot;
            return;
        }
        if (Hpgl::IsDigit(b) || b == '+' || b == '-' || b == '.' || (b >= 'a' && b <= 'z'))
            return;
        m_rasterState = 0;
        break;
    default:
        break;
    }
    if (m_rasterState == 0 && b == kEsc)
        m_rasterState = 1;
}

// The first place of byte in [from, limit), or kNone; searches run on from
// where the last one for the same byte ended, so that the stream is read
// about once however many labels open in it.
std::size_t PlotDetector::NextOf(std::span<const uint8_t> stream, uint8_t byte, std::size_t from,
                                 std::size_t limit) {
    limit = std::min(limit, stream.size());
    std::size_t searchFrom = from;
    const bool known = m_lookByte == byte && m_lookFrom <= from && from <= m_lookTo;
    if (known && m_lookHit != kNone && m_lookHit >= from)
        return m_lookHit < limit ? m_lookHit : kNone;
    if (known && m_lookHit == kNone) {
        searchFrom = m_lookTo; // nothing before there
    } else {
        m_lookByte = byte;
        m_lookFrom = from;
    }
    m_lookHit = kNone;
    if (searchFrom < limit) {
        const void* hit = std::memchr(stream.data() + searchFrom, byte, limit - searchFrom);
        if (hit)
            m_lookHit = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - stream.data());
    }
    m_lookTo = m_lookHit != kNone ? m_lookHit : std::max(searchFrom, limit);
    return m_lookHit;
}

// A label or comment opening a chain is judged before its text is read:
// its end must come within kMaxOpeningText bytes. False while the stream
// is too short to say.
bool PlotDetector::OpeningTextDecided(std::span<const uint8_t> stream, bool ended) {
    const std::size_t from = m_openingAt + 2;
    const std::size_t limit = from + kMaxOpeningText;
    if (NextOf(stream, m_openingEnd, from, limit) != kNone) {
        m_openingText = false;
        return true;
    }
    if (stream.size() < limit && !ended)
        return false;
    m_openingText = false;
    m_sink->Break();
    Restart(from);
    return true;
}

PlotDetector::Verdict PlotDetector::Scan(std::span<const uint8_t> stream) {
    m_sink->stream = stream;
    while (m_pos < stream.size() && m_verdict != Verdict::NotPlot) {
        if (m_openingText && !OpeningTextDecided(stream, false))
            break;
        const uint8_t b = stream[m_pos];
        if (!m_lexer->InText() && m_pos >= m_rasterPos) {
            RasterByte(b);
            m_rasterPos = m_pos + 1;
        }
        m_lexer->Feed({&b, 1});
        ++m_pos;
        if (m_sink->restartAt != kNone) {
            Restart(m_sink->restartAt);
            m_sink->restartAt = kNone;
        }
    }
    return m_verdict;
}

PlotDetector::Verdict PlotDetector::Finish(std::span<const uint8_t> stream) {
    Scan(stream);
    while (m_openingText && m_verdict == Verdict::Undecided) {
        OpeningTextDecided(stream, true);
        Scan(stream);
    }
    if (m_verdict == Verdict::Undecided) {
        m_lexer->Finish();
        if (m_verdict == Verdict::Undecided)
            m_verdict = Verdict::NotPlot;
    }
    return m_verdict;
}

std::optional<std::size_t> FindPlotStart(std::span<const uint8_t> stream) {
    PlotDetector detector;
    if (detector.Finish(stream) != PlotDetector::Verdict::Plot)
        return std::nullopt;
    return detector.Start();
}
