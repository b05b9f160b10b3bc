#include "present/large_image.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {

// The size of the system's large pages, on x86-64 and most others.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

void FreeBuffer(void* buffer) {
    std::free(buffer);
}

} // namespace

QImage NewLargeImage(QSize size, QImage::Format format, QRgb fill) {
    if (size.isEmpty())
        return {};
    const QImage probe(1, 1, format);
    const auto bytesPerLine =
        ((static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(probe.depth()) + 31) /
         32) *
        4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    if (bytes < kLargePage) {
        QImage image(size, format);
        image.fill(fill);
        return image;
    }
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* buffer = std::aligned_alloc(kLargePage, rounded);
    if (!buffer)
        return {};
    // Only advice: without large pages the memory is had as ever.
    ::madvise(buffer, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(buffer), size.width(), size.height(),
                 static_cast<qsizetype>(bytesPerLine), format, FreeBuffer, buffer);
    image.fill(fill);
    return image;
}
