#pragma once

#include <string>

// The line the simulated adapter serves its client on: a pseudo-terminal
// or a TCP port, as a LAN adapter serves.
class SimLine {
public:
    virtual ~SimLine() = default;

    // What the first line of output announces: the pty's path, or
    // "127.0.0.1:<port>", for the client's --port.
    virtual const std::string& Name() const = 0;
    // The descriptor to read the client's bytes from and write to, -1 while
    // no client is connected.
    virtual int Fd() const = 0;
    // A descriptor that becomes readable when a new client comes (then call
    // AcceptClient), or -1.
    virtual int WaitFd() const { return -1; }
    virtual void AcceptClient() {}
    // The client closed its end.
    virtual void ClientGone() {}
    // Bytes sent that the client has not read yet.
    virtual int Unread() const = 0;
    // Closes the line: the client sees it hang up.
    virtual void Close() = 0;
};
