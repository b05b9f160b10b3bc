#pragma once

#include <QByteArray>
#include <string>

namespace TestSupport {

// A real pseudo-terminal: the test holds the master, the code under test
// opens the slave by its path as it would open /dev/ttyUSB0. The pair keeps
// a slave descriptor of its own, in raw mode, so the line neither hangs up
// while the code closes and reopens the port nor echoes what the test writes.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsValid() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }

    // Writes all bytes to the master (they arrive as input on the slave).
    bool Write(const QByteArray& bytes) const;
    // Reads from the master until `want` bytes have come or waitMs passed.
    QByteArray Read(qsizetype want, int waitMs = 5000) const;
    // Everything the code under test has written so far: waits (at most a
    // few seconds) for at least `atLeast` bytes, then takes whatever else is
    // still on its way, until the line has been quiet for 100 ms.
    QByteArray ReadSettled(qsizetype atLeast) const;

    // The far end vanishes: the slave sees a hang-up.
    void CloseMaster();

private:
    int m_master = -1, m_slave = -1;
    std::string m_slavePath;
};

// Bytes waiting to be read on fd, or -1 when the query fails.
int BytesWaiting(int fd);
// The pty hands written bytes to the slave's line discipline a moment
// later; waits (at most waitMs) until fd has `count` bytes waiting.
bool WaitForBytes(int fd, int count, int waitMs = 5000);

} // namespace TestSupport
