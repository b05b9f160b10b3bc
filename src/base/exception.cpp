#include "base/exception.h"

std::string CException::ReportText() const {
    std::string text;
    if (!GetErrorMessage(text) || text.empty())
        return kCommandFailedText;
    return text;
}

bool CMessageException::GetErrorMessage(std::string& text) const {
    text = m_text;
    return !text.empty();
}
