#pragma once

#include <exception>
#include <string>

// Base of the program's own exceptions. A command that fails throws one of
// these; the command wrapper (or the poll tick's guard) catches it and shows
// the text that GetErrorMessage gives, or "Command failed." when there is none.
class CException : public std::exception {
public:
    // Fills text with the message for the user; false (and an empty text)
    // when there is no message to give.
    virtual bool GetErrorMessage(std::string& text) const = 0;

    // The text a report shows: the message, or "Command failed.".
    std::string ReportText() const;

    // The same text as ReportText, for code that knows only std::exception.
    // It holds until the next call or the exception's end.
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

// A failure that already knows its message, such as a state file that is too
// short or a document that cannot be opened.
class CMessageException : public CException {
public:
    explicit CMessageException(std::string text) : m_text(std::move(text)) {}
    bool GetErrorMessage(std::string& text) const override;

private:
    std::string m_text;
};

inline constexpr const char* kCommandFailedText = "Command failed.";
