#include "gui/zorvik_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <algorithm>

#include "base/exception.h"
#include "capture/screen_raster.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/system_dialog.h"
#include "gui/view_printing.h"
#include "present/image_export.h"
#include "present/mono_picture.h"
#include "present/raster_image.h"

namespace {

constexpr const char* kImageFilterLabel =
    "Please add extensions at the end of file name (*.png,*.gif,*.jpeg,*.bmp,*.pdf)";
constexpr const char* kImageExtensionsHint =
    "Image names end in .png, .gif, .jpeg, .jpg, .bmp or .pdf, which chooses the format.";

} // namespace

CZorvikView::CZorvikView(CZorvikApp& app, QWidget* parent) : QWidget(parent), m_app(app) {
    // Black raster pixels on the window colour, which Qt paints before
    // each paint event.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize CZorvikView::sizeHint() const {
    const RasterView raster = m_app.Raster();
    if (raster.classic)
        return {kDrawnColumns, kScreenRows};
    const bool empty = raster.rows == 0 || raster.width <= 0;
    return {empty ? kFirstViewWidth : PictureWidth(raster), kScreenRows};
}

void CZorvikView::FollowPicture() {
    updateGeometry();
    const int missing = sizeHint().width() - width();
    QWidget* frame = window();
    if (missing > 0 && frame != this && frame->isVisible() &&
        !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        int wanted = frame->width() + missing;
        if (const QScreen* shown = frame->screen())
            wanted = std::min(wanted, shown->availableGeometry().width() -
                                          (frame->frameGeometry().width() - frame->width()));
        if (wanted > frame->width())
            frame->resize(wanted, frame->height());
    }
    update();
}

QImage CZorvikView::ScreenImage() const {
    if (!m_pDocument)
        return {};
    return RenderScreen(m_app.Raster(), palette().color(QPalette::Base));
}

void CZorvikView::paintEvent(QPaintEvent*) {
    const QImage image = ScreenImage();
    if (!image.isNull()) {
        // The image has no device pixel ratio of its own: one raster pixel
        // is one logical pixel, also on a high-DPI screen.
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image);
    }
    emit painted();
}

void CZorvikView::CopyToClipboard() {
    QGuiApplication::clipboard()->setImage(
        RenderPicture(m_app.Raster(), palette().color(QPalette::Base)));
}

void CZorvikView::OnFileSaveImageAs() {
    IAppHost* host = m_app.Host();
    if (!host)
        return;
    const FileDialogSpec dialog{kImageFilterLabel, {"*.png", "*.gif", "*.jpeg", "*.bmp", "*.pdf"}};
    const std::optional<std::string> name = host->AskSaveFileName(dialog);
    if (!name || name->empty())
        return;
    const ExportResult result = SaveViewImage(m_app.Raster(), *name, PrintOptions());
    if (result.ok)
        return;
    std::string text = "The image was not saved to " + result.path + ":\n" + result.error;
    if (result.error.find(".png") == std::string::npos)
        text += std::string("\n") + kImageExtensionsHint;
    throw CMessageException(text);
}

void CZorvikView::OnFilePrint(QPrinter& printer) {
    {
        SystemDialogScope scope;
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintPage(printer, PrintImage(), PrintOptions());
}

void CZorvikView::OnFilePrintDirect(QPrinter& printer) {
    PrintPage(printer, PrintImage(), PrintOptions());
}

void CZorvikView::OnFilePrintPreview(QPrinter& printer) {
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        QPainter painter;
        if (!painter.begin(target))
            return;
        PaintPicturePage(painter, PrintImage(), PrintOptions());
    });
    preview.exec();
}

QImage CZorvikView::PrintImage() const {
    return m_pDocument ? RenderPicture(m_app.Raster(), Qt::white) : QImage();
}

PageOptions CZorvikView::PrintOptions() const {
    return m_app.PrintedPage(m_pDocument ? m_pDocument->PictureCaption() : m_app.CaptureCaption());
}
