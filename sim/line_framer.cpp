/*
 * Splits the adapter's byte stream into lines and hands each non-empty one to the callback. The
 * state lives in members, so a line or an escape pair may span two Feed calls.
 */
#include "line_framer.h"

namespace {
constexpr uint8_t kEsc = 0x1B, kCr = 0x0D, kLf = 0x0A;
}

void LineFramer::Feed(const uint8_t* data, std::size_t count, const LineHandler& onLine) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        if (!m_escape && byte == kEsc) {
            m_escape = true;
            continue;
        }
        if (!m_escape && (byte == kCr || byte == kLf)) {
            if (!m_line.bytes.empty()) {
                // "++addr" counts two plain "+" and is a command; an escaped first "+" closes the
                // prefix, leaving the line as data.
                m_line.command = m_plainPlus >= 2;
                onLine(m_line);
            }
            m_line = {};
            m_plainPlus = 0;
            m_prefixOpen = true;
            continue;
        }
        if (m_prefixOpen && !m_escape && byte == '+')
            ++m_plainPlus;
        else
            m_prefixOpen = false;
        m_escape = false;
        m_line.bytes.push_back(byte);
    }
}
