#pragma once

#include <QFrame>
#include <chrono>
#include <optional>

class CZorvikApp;
class QLabel;
class QToolButton;

// The hint above the picture for a silent bench: once a mode that waits
// for prints (Comm, Plotter, Network Printer) has been on for the hint's
// delay with nothing received, it names the likely causes for that mode.
// Not a box: a band with a close button. Closed, it stays away until the
// mode is switched on again; it goes by itself once something arrives or
// the mode is off.
class IdleHint : public QFrame {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // How long a mode waits with nothing received before the hint shows.
    static constexpr std::chrono::milliseconds kDefaultDelay{60000};

    explicit IdleHint(QWidget* parent = nullptr);

    // Shows or hides the hint for where the application stands now; called
    // after every poll tick and command.
    void Follow(const CZorvikApp& app, Clock::time_point now = Clock::now());
    // The wait before the hint shows (tests shorten it).
    void SetDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // The close button: the hint stays away for this switch-on.
    void Dismiss();

    QString Text() const;

private:
    QLabel* m_text;
    QToolButton* m_close;
    std::chrono::milliseconds m_delay = kDefaultDelay;
    // The switch-on the hint is shown for, and the one it was closed for.
    std::optional<Clock::time_point> m_shownFor;
    std::optional<Clock::time_point> m_dismissedFor;
};

// The hint's text for the mode that is on: what to check when nothing has
// arrived for `seconds`.
QString IdleHintText(const CZorvikApp& app, long long seconds);
