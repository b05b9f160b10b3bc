#include "base/exception.h"

std::string CException::ReportText() const {
    std::string text;
    if (!GetErrorMessage(text) || text.empty())
        return kCommandFailedText;
    return text;
}

const char* CException::what() const noexcept {
    // The text is made when asked: a port failure learns what it was doing
    // and where after it is raised.
    try {
        m_what = ReportText();
    } catch (...) {
        return kCommandFailedText;
    }
    return m_what.c_str();
}

bool CMessageException::GetErrorMessage(std::string& text) const {
    text = m_text;
    return !text.empty();
}
