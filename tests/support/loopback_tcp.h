#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace TestSupport {

// One end of a TCP connection the test holds, closed when it goes.
class TcpSocket {
public:
    explicit TcpSocket(int fd) : m_fd(fd) {}
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    int Fd() const { return m_fd; }
    // Sends all bytes; false when the peer has gone.
    bool Send(const QByteArray& bytes) const;
    // Reads until at least `want` bytes have come (all that come, for -1),
    // the peer closes, or waitMs passed.
    QByteArray Read(qsizetype want, int waitMs = 10000) const;
    // Everything until the peer closes (or waitMs passed).
    QByteArray ReadToClose(int waitMs = 10000) const { return Read(-1, waitMs); }
    // The peer has closed its side (it reads as the end of the stream).
    bool PeerClosed(int waitMs = 10000) const;
    // Closes at once with a reset (RST) instead of an orderly close.
    void Reset();

private:
    int m_fd;
};

// Listens on 127.0.0.1 at a free port, as a network printer or a LAN
// adapter the code under test connects to.
class TcpListener {
public:
    TcpListener();
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    bool IsListening() const { return m_fd >= 0; }
    // "127.0.0.1:<port>".
    QString Address() const;
    // The next connection, or null when none comes within waitMs.
    std::unique_ptr<TcpSocket> Accept(int waitMs = 10000) const;
    void Close();

private:
    int m_fd = -1;
    int m_port = 0;
};

// Connects to "HOST:PORT"; null when that fails within waitMs.
std::unique_ptr<TcpSocket> ConnectTcp(const QString& address, int waitMs = 5000);

} // namespace TestSupport
