#pragma once

#include <string>

#include "sim_line.h"

// A pseudo-terminal whose slave plays the adapter's serial port. The
// simulator keeps one slave descriptor open itself (and never reads it), so
// the client can close and reopen the port without the line hanging up.
class PtyPair : public SimLine {
public:
    // Throws std::runtime_error with the reason when no pty can be made.
    PtyPair();
    ~PtyPair() override;
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& Name() const override { return m_slavePath; }
    int Fd() const override { return m_master; }
    // Bytes written to the master that the client has not read yet.
    int Unread() const override;
    // Closes both ends: the client sees the line hang up.
    void Close() override;

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// A symbolic link to the slave under a fixed name, removed again when the
// object goes. A stale link of that name is replaced; anything else there is
// left alone and reported.
class SlaveLink {
public:
    // Throws std::runtime_error when the link cannot be made.
    SlaveLink(std::string path, const std::string& target);
    ~SlaveLink();
    SlaveLink(const SlaveLink&) = delete;
    SlaveLink& operator=(const SlaveLink&) = delete;

private:
    std::string m_path;
};
