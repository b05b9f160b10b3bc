#pragma once

#include <QDialog>
#include <QImage>

#include "capture/dot_picture.h"

struct PictureComparison;

// "Compare": two pictures laid over each other (present/compare.h), the
// first's ink alone in red, the second's alone in blue, what both share in
// black, with a legend naming the files and a note when the second was
// scaled to the first's size. "Save As…" writes the overlay as an image.
class CompareDialog : public QDialog {
    Q_OBJECT
public:
    CompareDialog(const PictureComparison& comparison, const QString& first, const QString& second,
                  QWidget* parent = nullptr);

    // The overlay shown, one pixel a picture pixel.
    const QImage& Overlay() const { return m_overlay; }
    // The note below the picture: the legend, and the scaling when there
    // was one.
    QString Note() const;

private:
    void SaveAs();

    DotPicture m_dots;
    QImage m_overlay;
    QString m_folder;
    QString m_note;
};

// Reads both files (saved images or print-outs) and shows their comparison.
// Throws CMessageException naming a file that cannot be read.
void ShowComparison(const QString& first, const QString& second, QWidget* parent);
