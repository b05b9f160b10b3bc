#pragma once

#include <chrono>
#include <functional>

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

// Looks up and connects to a LAN adapter within `limit`, and returns the
// connected socket: non-blocking, close-on-exec, with TCP_NODELAY and the
// keep-alive above. Throws CSerialException with the system's error
// (ECONNREFUSED, ETIMEDOUT, ...) or, for a failed lookup, a text that says
// the name is not known.
int ConnectLan(const LanAddress& address, std::chrono::milliseconds limit = kLanConnectLimit,
               const WaitHook& whileWaiting = {});
