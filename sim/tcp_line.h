#pragma once

#include <string>

#include "sim_line.h"

// The adapter on a TCP port, one client at a time, as an Ethernet or WiFi
// "++" adapter serves. A client that closes its connection may connect
// again.
class TcpLine : public SimLine {
public:
    // Listens on "ADDRESS:PORT" (port 0 picks a free one). Throws
    // std::runtime_error with the reason when it cannot.
    explicit TcpLine(const std::string& address);
    ~TcpLine() override;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    const std::string& Name() const override { return m_name; }
    int Fd() const override { return m_client; }
    int WaitFd() const override { return m_client < 0 ? m_listener : -1; }
    void AcceptClient() override;
    void ClientGone() override;
    int Unread() const override;
    void Close() override;

private:
    int m_listener = -1;
    int m_client = -1;
    std::string m_name;
};
