#pragma once

#include <QLabel>
#include <cstddef>
#include <cstdint>

// "Receiving: 31 kB, 220 rows": what has come of the dump that is arriving.
// Sizes below 1000 bytes are given in bytes, larger ones in whole kB of
// 1000 bytes.
QString ReceivingText(std::size_t bytes, uint32_t rows);

// The status bar's pane for the dump in hand, beside the message pane
// (which keeps the poll's "Buffer size: ... Idle: ..."): "Receiving: ..."
// while a dump arrives, "Saved: <file name>" from its save until the next
// dump begins, with the whole path in the tooltip. Hidden while it has
// nothing to say.
class DumpPane : public QLabel {
    Q_OBJECT
public:
    explicit DumpPane(QWidget* parent = nullptr);

    void ShowReceiving(std::size_t bytes, uint32_t rows);
    void ShowSaved(const QString& path);
    // Bytes stopped arriving and nothing was saved from them: the pane goes
    // back to the last dump saved, or hides.
    void ArrivalEnded();

private:
    void Show(const QString& text, const QString& tip);

    QString m_savedPath;
};
