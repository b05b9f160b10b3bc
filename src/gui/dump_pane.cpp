/*
 * Builds the status bar's dump texts and shows them through one private step, so text, tooltip and
 * visibility change together. The last saved path is kept while later dumps arrive, which lets an
 * arrival that ends without a save fall back to it.
 */
#include "gui/dump_pane.h"

#include <QFileInfo>

namespace {

constexpr std::size_t kBytesPerKb = 1000;

QString SizeText(std::size_t bytes) {
    if (bytes < kBytesPerKb)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Half a kB added before the whole-number division rounds to the nearest: 1499 bytes give 1
    // kB, 1500 give 2 kB.
    return QStringLiteral("%1 kB").arg((bytes + kBytesPerKb / 2) / kBytesPerKb);
}

} // namespace

QString ReceivingText(std::size_t bytes, std::size_t count, DumpParts parts) {
    const bool one = count == 1;
    const QString unit = parts == DumpParts::Rows
                             ? (one ? QStringLiteral("row") : QStringLiteral("rows"))
                             : (one ? QStringLiteral("vector") : QStringLiteral("vectors"));
    return QStringLiteral("Receiving: %1, %2 %3").arg(SizeText(bytes)).arg(count).arg(unit);
}

DumpPane::DumpPane(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hide();
}

void DumpPane::ShowReceiving(std::size_t bytes, std::size_t count, DumpParts parts) {
    Show(ReceivingText(bytes, count, parts), {});
}

void DumpPane::ShowSaved(const QString& path) {
    m_savedPath = path;
    Show(QStringLiteral("Saved: ") + QFileInfo(path).fileName(), path);
}

void DumpPane::ArrivalEnded() {
    if (m_savedPath.isEmpty())
        Show({}, {});
    else
        ShowSaved(m_savedPath);
}

void DumpPane::Show(const QString& text, const QString& tip) {
    setText(text);
    setToolTip(tip);
    setVisible(!text.isEmpty());
    // Paints at once instead of waiting for the event loop.
    repaint();
}
