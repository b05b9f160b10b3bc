#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "link/fd_line.h"
#include "link/lan_address.h"

// How long name lookup and connecting together may take.
inline constexpr std::chrono::milliseconds kLanConnectLimit{3000};

// Keep-alive of the adapter's connection: probes after 5 s of silence, one
// a second, 5 unanswered ones end it, so a vanished adapter is noticed in
// about 10 s.
inline constexpr int kKeepAliveIdleS = 5;
inline constexpr int kKeepAliveIntervalS = 1;
inline constexpr int kKeepAliveProbes = 5;

// Called about every 50 ms while a lookup or a connect is under way, so a
// window can go on painting; may be empty.
using WaitHook = std::function<void()>;

// A TCP connection as a line: a LAN adapter's, or one a listening server
// accepted. A connection the far end closed is a hung-up line, and a write
// to it fails without a SIGPIPE.
class TcpLine final : public FdLine {
public:
    // Looks up and connects to a LAN adapter within `limit`: the socket is
    // non-blocking, close-on-exec, with TCP_NODELAY and the keep-alive
    // above. Throws CSerialException with the system's error
    // (ECONNREFUSED, ETIMEDOUT, ...) or, for a failed lookup, a text that
    // says the name is not known.
    static std::unique_ptr<TcpLine> Connect(const LanAddress& address,
                                            std::chrono::milliseconds limit = kLanConnectLimit,
                                            const WaitHook& whileWaiting = {});
    // Takes over a connected stream socket, and makes it non-blocking.
    explicit TcpLine(int fd);

private:
    ssize_t Send(const uint8_t* bytes, std::size_t count) override;
};
