#pragma once

#include <QLabel>
#include <cstddef>
#include <cstdint>

// What a count of an arriving dump counts: a raster's rows or a plot's
// vectors.
enum class DumpParts { Rows, Vectors };

// "Receiving: 31 kB, 220 rows" (or "..., 120 vectors" for a plot): what has
// come of the dump that is arriving. Sizes below 1000 bytes are given in
// bytes, larger ones in whole kB of 1000 bytes.
QString ReceivingText(std::size_t bytes, std::size_t count, DumpParts parts = DumpParts::Rows);

// The status bar's pane for the dump in hand, beside the message pane
// (which keeps the poll's "Buffer size: ... Idle: ..."): "Receiving: ..."
// while a dump arrives, "Saved: <file name>" from its save until the next
// dump begins, with the whole path in the tooltip. Hidden while it has
// nothing to say.
class DumpPane : public QLabel {
    Q_OBJECT
public:
    explicit DumpPane(QWidget* parent = nullptr);

    void ShowReceiving(std::size_t bytes, std::size_t count, DumpParts parts = DumpParts::Rows);
    void ShowSaved(const QString& path);
    // Bytes stopped arriving and nothing was saved from them: the pane goes
    // back to the last dump saved, or hides.
    void ArrivalEnded();

private:
    void Show(const QString& text, const QString& tip);

    QString m_savedPath;
};
