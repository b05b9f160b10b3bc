#pragma once

// Where a drawn picture (a plot rendered, a page, a grab of the window) has
// ink: pixels darker than light grey, so anti-aliased edges count too.

#include <QImage>
#include <QRect>
#include <QString>

namespace TestSupport {

inline bool Inked(QRgb pixel) {
    return qGray(pixel) < 200;
}

// The bounds of the inked pixels; empty when there are none.
inline QRect InkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many pixels of the area (the whole picture when empty) are inked.
inline int InkedPixels(const QImage& image, QRect area = {}) {
    area = area.isEmpty() ? image.rect() : area & image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += Inked(image.pixel(x, y));
    return n;
}

// A rectangle as its corners, "(left,top)-(right,bottom)", for messages.
inline QString RectText(const QRect& r) {
    return QString("(%1,%2)-(%3,%4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

} // namespace TestSupport
