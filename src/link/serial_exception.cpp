#include "link/serial_exception.h"

#include <cerrno>
#include <cstring>

namespace {

// The system's text for an error code, or empty when it has none.
std::string SystemText(uint32_t error) {
    char buffer[512];
    // GNU strerror_r returns the text, which is "Unknown error N" for a code
    // the system has no text for.
    const char* message = ::strerror_r(static_cast<int>(error), buffer, sizeof buffer);
    if (!message || std::strncmp(message, "Unknown error", 13) == 0)
        return {};
    return std::string(message, ::strnlen(message, 511));
}

} // namespace

bool CSerialException::GetErrorMessage(std::string& text) const {
    text = m_text.empty() ? SystemText(m_dwError) : m_text;
    if (m_doing.empty())
        return !text.empty();
    if (text.empty())
        text = "error " + std::to_string(m_dwError);
    text = "Cannot " + m_doing + " " + m_port + ": " + text;
    if (!m_advice.empty())
        text += ". " + m_advice;
    return true;
}

void ThrowSerialException(uint32_t error) {
    if (error == 0)
        error = static_cast<uint32_t>(errno);
    throw CSerialException(error);
}
