#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "base/exception.h"

// A failed system call on the port. m_dwError holds the errno value.
// A failure the port detects itself (a line that takes no byte) carries its
// own text in place of the system's. A failure of a port operation also
// says what the port was doing and which port it is, and may say what the
// user can do about it:
// "Cannot open /dev/ttyUSB0: Permission denied. To use serial ports, ...".
class CSerialException : public CException {
public:
    explicit CSerialException(uint32_t error, std::string text = {})
        : m_dwError(error), m_text(std::move(text)) {}

    // The port's own text, or the system's text for m_dwError, after "Cannot <doing> <port>: " and
    // followed by the advice when they are set. Without them: false and an
    // empty text when the system has no text for the code.
    bool GetErrorMessage(std::string& text) const override;

    // The wait failed because the program was asked to stop (the port's
    // stop descriptor), not because of the line.
    bool AskedToStop() const { return m_dwError == ECANCELED; }

    uint32_t m_dwError;
    std::string m_doing;  // "open", "write to", ...; empty when not known
    std::string m_port;   // the port's name
    std::string m_advice; // what the user can do, or empty

private:
    std::string m_text; // the port's own text, in place of the system's
};

// Throws CSerialException with the given code; with 0, the current errno.
[[noreturn]] void ThrowSerialException(uint32_t error = 0);
