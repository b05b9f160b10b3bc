/*
 * Shows the application's current picture, a raster or a plot, in a scrolling viewport, and
 * copies, drags, saves, exports and prints it. The picture data stays in the application object;
 * the view keeps the zoom, the fit and automatic flags, and two cached images, one at picture size
 * and one reduced for the screen. Painting, scroll ranges and zooming share PictureSize, Zoom and
 * PictureOrigin, so these must agree with each other. After the picture changes, FollowPicture
 * drops the cached rendering, redoes the automatic zoom and sets the scroll ranges before the
 * repaint.
 */
#include "gui/zorvik_view.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/exception.h"
#include "base/file_io.h"
#include "capture/plot_trace.h"
#include "capture/screen_raster.h"
#include "core/app_host.h"
#include "core/trace_export.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/file_dialogs.h"
#include "gui/gui_host.h"
#include "gui/picture_drag.h"
#include "gui/system_dialog.h"
#include "gui/view_printing.h"
#include "gui/view_zoom.h"
#include "present/dot_image.h"
#include "present/image_export.h"
#include "present/mono_picture.h"
#include "present/plot_render.h"
#include "present/raster_image.h"

namespace {

constexpr const char* kImageExtensionsHint =
    "Image names end in .png, .gif, .jpeg, .jpg, .bmp, .svg or .pdf, which chooses the format.";
constexpr const char* kSvgMimeType = "image/svg+xml";
constexpr const char* kTraceFilterLabel = "Trace data (*.csv)";

// The widest a plot asks the view to be, in logical pixels.
constexpr int kMaxViewHint = 4096;

// How far an arrow of a scroll bar moves the picture, in logical pixels.
constexpr int kScrollStep = 20;

// Paints the part of the picture that falls into exposed (viewport
// pixels), the picture scaled by scale with its top-left corner at origin.
// Only the picture rows and columns in sight are read, and each screen
// pixel takes the picture pixel under its centre (no smoothing), so a
// picture pixel keeps its place and its crisp edges whichever part is
// painted.
void PaintVisiblePart(QPainter& painter, const QImage& picture, double scale, QPoint origin,
                      const QRect& exposed) {
    // At scale 2 with the origin at x = -3, exposed columns 0 to 9 are content columns 3 to 12.
    // Left is floor(1.5) = 1 and right is ceil(6.5) = 7, which is exclusive, so picture columns 1
    // to 6 are drawn.
    const QRect content = exposed.translated(-origin);
    const int left = static_cast<int>(std::floor(content.left() / scale));
    const int top = static_cast<int>(std::floor(content.top() / scale));
    const int right = static_cast<int>(std::ceil((content.right() + 1) / scale));
    const int bottom = static_cast<int>(std::ceil((content.bottom() + 1) / scale));
    // The intersection keeps the read inside the image when the exposed area reaches beyond the
    // picture.
    const QRect part = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & picture.rect();
    if (part.isEmpty())
        return;
    // Built from whole picture pixels, the target may reach a little past the exposed part;
    // cutting it there would shift the pixel grid between repaints.
    const QRectF target(part.x() * scale + origin.x(), part.y() * scale + origin.y(),
                        part.width() * scale, part.height() * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, picture, QRectF(part));
}

} // namespace

CZorvikView::CZorvikView(CZorvikApp& app, QWidget* parent)
    : QAbstractScrollArea(parent), m_app(app) {
    // Black raster pixels on the window colour, which Qt paints before
    // each paint event; no frame, so the picture starts at the corner.
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

// Gathers what the rendered picture depends on, as the key that Picture compares. A new input to
// the rendering has to be added here too, or a change of it would leave the old image on screen.
CZorvikView::PictureSource CZorvikView::Source() const {
    const RasterView raster = m_app.Raster();
    PictureLook look = m_app.Look();
    look.rotation = NormalizedRotation(look.rotation);
    return {raster.rows, raster.width,           raster.classic,
            look,        m_app.PictureDecodes(), palette().color(QPalette::Base).rgb()};
}

// Renders only when the source differs from that of the last rendering or FollowPicture has reset
// it. The reference is to the cached member, so a later call that renders again changes what it
// refers to.
const QImage& CZorvikView::Picture() const {
    const PictureSource source = Source();
    if (m_pictureSource != source) {
        const QColor background = QColor::fromRgb(source.background);
        m_picture = source.classic ? RenderScreen(m_app.Raster(), background)
                                   : DotImage(m_app.ShownDots(), background.rgb() & 0xFFFFFFu);
        m_pictureSource = source;
    }
    return m_picture;
}

// Not cached, and on the caller's paper colour: white for prints and drags, the window's base
// colour for the clipboard.
QImage CZorvikView::WholePicture(QColor paper) const {
    if (m_app.Settings().m_bClassicPicture)
        return RenderPicture(m_app.Raster(), paper);
    const DotPicture shown = m_app.ShownDots();
    if (shown.IsNull())
        return DotImage(MakeMonoDots(1, 1), paper.rgb() & 0xFFFFFFu);
    return DotImage(shown, paper.rgb() & 0xFFFFFFu);
}

// A plot's size comes from its settings alone; a raster's size may first render the picture, when
// the cached one is out of date.
QSize CZorvikView::PictureSize() const {
    if (ShownPlot())
        return PlotPictureSize(m_app.Settings().m_PlotSettings.size,
                               NormalizedRotation(m_app.Settings().m_nRotation));
    return Picture().size();
}

QSize CZorvikView::ShownSize() const {
    return ViewZoom::Scaled(PictureSize(), Zoom());
}

// The fit scale is worked out anew on each call, and m_scale keeps its last value meanwhile. A
// picture of 1000 by 500 in an area of 500 by 400 gives the smaller of 0.5 and 0.8, so 0.5.
double CZorvikView::Zoom() const {
    return m_fit ? ViewZoom::FitScale(PictureSize(), maximumViewportSize()) : m_scale;
}

QSize CZorvikView::sizeHint() const {
    if (ShownPlot()) {
        // The raster's first height, as wide as the plot's picture asks.
        const QSize picture = PictureSize();
        // Keeps the picture's proportions at the hinted height: one twice as wide as high asks for
        // 2 * kScreenRows, before the clamp.
        const double width = double(picture.width()) * kScreenRows / picture.height();
        return {std::clamp(static_cast<int>(std::ceil(width)), kFirstViewWidth, kMaxViewHint),
                kScreenRows};
    }
    const bool classic = m_app.Settings().m_bClassicPicture;
    if (Picture().isNull())
        return {classic ? kDrawnColumns : kFirstViewWidth, kScreenRows};
    // A fitted picture counts as scale 1 here. The fit scale depends on the viewport, so using it
    // would make the hint follow the very size it is meant to suggest.
    const QSize shown = ViewZoom::Scaled(Picture().size(), m_fit ? 1.0 : m_scale);
    int width = shown.width();
    // A picture higher than the hint needs the vertical bar, so its width is added to leave the
    // picture's full width in sight.
    if (!m_fit && shown.height() > kScreenRows)
        width += verticalScrollBar()->sizeHint().width();
    return {width, kScreenRows};
}

// The zoom is settled before the scroll ranges, since these are computed from the picture's size
// at that zoom.
void CZorvikView::FollowPicture() {
    m_pictureSource.reset();
    updateGeometry();
    ApplyAutomaticZoom();
    UpdateScrollBars();
    viewport()->update();
}

// The automatic flag must be set before FollowPicture, which then chooses between fit and scale 1.
// The scroll positions are cleared last, once the new ranges stand.
void CZorvikView::ShowNewDocument() {
    m_automaticZoom = true;
    m_fit = false;
    m_scale = 1.0;
    FollowPicture();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// Acts on new pictures and on resizes until SetZoomToFit or ZoomAbout clears the flag. One side
// too large is enough: in 640 by 480, a picture of 800 by 300 is fitted, at 0.8, while one of 600
// by 400 is shown at 1.
void CZorvikView::ApplyAutomaticZoom() {
    if (!m_automaticZoom)
        return;
    const QSize picture = PictureSize();
    m_fit = !picture.isEmpty() && (picture.width() > maximumViewportSize().width() ||
                                   picture.height() > maximumViewportSize().height());
    if (!m_fit)
        m_scale = 1.0;
}

void CZorvikView::SetZoomToFit(bool fit) {
    // Cleared even when fit already has the wanted value, so that a later resize does not undo the
    // choice. Switching fit off returns to the last m_scale.
    m_automaticZoom = false;
    if (fit == m_fit)
        return;
    m_fit = fit;
    UpdateScrollBars();
    updateGeometry();
    viewport()->update();
}

void CZorvikView::OnActualSize() {
    // The anchor is the viewport's top-left corner, so the picture point there stays put as far as
    // the scroll ranges allow.
    ZoomAbout(1.0, QPointF(0, 0));
}

void CZorvikView::OnZoomIn() {
    ZoomAbout(ViewZoom::StepIn(Zoom()), QRectF(viewport()->rect()).center());
}

void CZorvikView::OnZoomOut() {
    ZoomAbout(ViewZoom::StepOut(Zoom()), QRectF(viewport()->rect()).center());
}

// Changes the scale and scrolls so that the picture point under anchor stays under it. Scrolled to
// 100 at zoom 1 with the anchor at x = 50, spot is 150; at scale 2 the bar goes to 150 * 2 - 50 =
// 250.
void CZorvikView::ZoomAbout(double scale, QPointF anchor) {
    // Taken before the members change, because PictureOrigin and Zoom read them.
    const QPointF spot = (anchor - QPointF(PictureOrigin())) / Zoom();
    m_automaticZoom = false;
    m_fit = false;
    m_scale = scale;
    // The new ranges must come before the positions: setValue clamps to the current range and
    // would cut off a position that only the enlarged picture has.
    UpdateScrollBars();
    const QPointF moved = spot * scale - anchor;
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(moved.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(moved.y())));
    updateGeometry();
    viewport()->update();
}

// The scroll ranges for the picture at the zoom: a picture that fits the
// whole viewport needs no bars; otherwise the bars take their room.
void CZorvikView::UpdateScrollBars() {
    const QSize shown = ShownSize();
    const QSize whole = maximumViewportSize();
    // The size without bars is tested first. The viewport may still be narrowed by bars that are
    // no longer needed, and measuring it alone could keep them there.
    const QSize area = shown.width() <= whole.width() && shown.height() <= whole.height()
                           ? whole
                           : viewport()->size();
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    // A picture 1000 wide in an area of 640 scrolls from 0 to 360; one that fits gets the range 0
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - area.height()));
}

QPoint CZorvikView::PictureOrigin() const {
    if (!m_fit)
        return {-horizontalScrollBar()->value(), -verticalScrollBar()->value()};
    // A fitted picture is centred: 500 wide in a viewport of 640, it starts at 70. The lower bound
    // of 0 keeps its corner in sight should the viewport be the smaller one.
    const QSize room = viewport()->size() - ShownSize();
    return {std::max(0, room.width() / 2), std::max(0, room.height() / 2)};
}

void CZorvikView::resizeEvent(QResizeEvent*) {
    ApplyAutomaticZoom();
    UpdateScrollBars();
    // Fitted, both the scale and the centring depend on the viewport's size, so all of it is
    // painted again and not just the newly uncovered strip.
    if (m_fit)
        viewport()->update();
}

void CZorvikView::scrollContentsBy(int dx, int dy) {
    // Moves the pixels already painted and leaves the uncovered strip to paintEvent. This works
    // because PictureOrigin is the negated bar values and so moves by the same amount.
    viewport()->scroll(dx, dy);
}

void CZorvikView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // Fine wheels and touchpads send parts of a step, so turns add up across events: three of 50
    // make 150, which zooms once at 120 and carries 30 over.
    m_wheelTurn += event->angleDelta().y();
    for (; m_wheelTurn >= QWheelEvent::DefaultDeltasPerStep;
         m_wheelTurn -= QWheelEvent::DefaultDeltasPerStep)
        ZoomAbout(ViewZoom::StepIn(Zoom()), event->position());
    for (; m_wheelTurn <= -QWheelEvent::DefaultDeltasPerStep;
         m_wheelTurn += QWheelEvent::DefaultDeltasPerStep)
        ZoomAbout(ViewZoom::StepOut(Zoom()), event->position());
}

QImage CZorvikView::ScreenImage() const {
    return m_pDocument ? Picture() : QImage();
}

// Null means that the raster is to be shown, or nothing without a document; the other methods
// choose their branch by it. The pointer leads into the application's plot, so fetch it anew
// rather than keep it.
const Plot* CZorvikView::ShownPlot() const {
    return m_pDocument && m_app.CapturedPlot() ? &*m_app.CapturedPlot() : nullptr;
}

// The plot's picture on white paper at the zoom, drawn as vectors at the
// screen's own resolution, so it stays sharp at any zoom; only the exposed
// part is inked.
void CZorvikView::PaintShownPlot(const Plot& plot, const QRect& exposed) {
    QPainter painter(viewport());
    painter.setClipRect(exposed);
    const QRectF picture{QPointF(PictureOrigin()), QSizeF(ShownSize())};
    painter.fillRect(picture, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintPlot(painter, plot, m_app.PlotDrawing(), picture);
}

// Both paths end in painted(), even with no image to draw: the shell refreshes its zoom pane on it
// and waits for it to quit after the first paint.
void CZorvikView::paintEvent(QPaintEvent* event) {
    if (const Plot* plot = ShownPlot()) {
        PaintShownPlot(*plot, event->rect());
        emit painted();
        return;
    }
    const QImage image = ScreenImage();
    if (!image.isNull()) {
        QPainter painter(viewport());
        const double zoom = Zoom();
        const qreal ratio = viewport()->devicePixelRatioF();
        // Compared in device pixels: zoom 0.5 at a device ratio of 2 gives 1.0, so each picture
        // pixel still has its own screen pixel and nothing is averaged. The 1e-9 keeps a rounding
        // error from choosing the reduction.
        if (zoom * ratio < 1.0 - 1e-9) {
            // Fewer screen pixels than picture pixels: averaged, not dropped.
            QImage reduced = ReducedPicture(ViewZoom::Scaled(image.size(), zoom * ratio));
            // Makes drawImage measure the image in logical pixels: 800 device pixels at a ratio of
            // 2 cover 400.
            reduced.setDevicePixelRatio(ratio);
            painter.setClipRect(event->rect());
            painter.drawImage(PictureOrigin(), reduced);
        } else {
            PaintVisiblePart(painter, image, zoom, PictureOrigin(), event->rect());
        }
    }
    emit painted();
}

const QImage& CZorvikView::ReducedPicture(QSize deviceSize) const {
    const QImage& picture = Picture();
    // The cache key changes with the picture's data, so scrolling at one zoom reuses the reduced
    // image, while a new picture or size scales again.
    if (m_reducedFrom != picture.cacheKey() || m_reduced.size() != deviceSize) {
        // Qt's smooth reduction averages the area each new pixel covers.
        m_reduced = picture.convertToFormat(QImage::Format_RGB32)
                        .scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_reducedFrom = picture.cacheKey();
    }
    return m_reduced;
}

void CZorvikView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragStart = event->position().toPoint();
    QAbstractScrollArea::mousePressEvent(event);
}

void CZorvikView::mouseMoveEvent(QMouseEvent* event) {
    // Until the pointer has gone Qt's drag distance from the press point, the move is left to the
    // base class, so a slightly shaky click starts no drag.
    if (!(event->buttons() & Qt::LeftButton) || !ShowsPicture() ||
        (event->position().toPoint() - m_dragStart).manhattanLength() <
            QApplication::startDragDistance()) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QImage picture =
        ShownPlot() ? RenderPlotImage(*ShownPlot(), m_app.Settings().m_PlotSettings.colours,
                                      m_app.Settings().m_PlotSettings.size)
                    : WholePicture(Qt::white);
    // The file the picture already is: a capture's saved image, or the file
    // opened (a capture shown from the history) when others read it as is.
    QString savedFile;
    if (m_pDocument && m_pDocument->GetPathName().empty())
        savedFile = QString::fromStdString(m_app.SavedImage());
    else if (m_pDocument && IsSharedImageFile(QString::fromStdString(m_pDocument->GetPathName())))
        savedFile = QString::fromStdString(m_pDocument->GetPathName());
    const QString title = m_pDocument ? QString::fromStdString(m_pDocument->GetTitle()) : QString();
    // Made with new because Qt deletes the drag object, and the mime data it owns, once the drag
    // is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakePictureDragData(picture, savedFile, title));
    drag->setPixmap(QPixmap::fromImage(
        picture.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}

void CZorvikView::CopyToClipboard() {
    const Plot* plot = ShownPlot();
    if (!plot) {
        QGuiApplication::clipboard()->setImage(WholePicture(palette().color(QPalette::Base)));
        return;
    }
    // The image for every program that takes pictures, the vectors for
    // those that take SVG.
    const PlotSettings& settings = m_app.Settings().m_PlotSettings;
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(RenderPlotImage(*plot, m_app.PlotDrawing(), settings.size));
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    // If the SVG cannot be written, the copy still goes ahead with the image alone.
    if (WritePlotSvg(*plot, m_app.PlotDrawing(), settings.size, svg))
        mime->setData(QString::fromLatin1(kSvgMimeType), svg.data());
    // The clipboard takes ownership, hence the release.
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

void CZorvikView::OnFileSaveImageAs() {
    const std::string title = m_pDocument ? m_pDocument->GetTitle() : m_app.CaptureCaption();
    const std::optional<QString> chosen = AskImageFileName(this, ProposedImageName(m_app, title));
    if (!chosen)
        return;
    const std::string name = chosen->toStdString();
    const Plot* plot = ShownPlot();
    const auto saved = plot ? SavePlotImage(*plot, name, m_app.PlotOptions(PrintOptions().caption))
                            : SavePictureImage(m_app.ShownDots(), name, PrintOptions());
    if (saved)
        return;
    std::string text = "The image was not saved to " + name + ":\n" + saved.error();
    // An error that mentions .png is taken to name the extensions already, so the hint is left
    // out.
    if (saved.error().find(".png") == std::string::npos)
        text += std::string("\n") + kImageExtensionsHint;
    throw CMessageException(text);
}

void CZorvikView::OnFileExportTraceData(GuiHost& host) {
    const Plot* plot = ShownPlot();
    if (!plot)
        return;
    const PlotTraces traces = ExtractTraces(*plot);
    // The graticule tells the two causes apart: one was found but no line qualified as a trace, or
    // none was found at all.
    if (traces.traces.empty())
        throw CMessageException(
            traces.graticule ? "The plot holds no trace: no line in its graticule runs from left "
                               "to right over at least 50 points."
                             : "The plot holds no trace: it has no graticule, no rectangle "
                               "divided by grid lines or ticks.");
    const std::string document = m_pDocument ? m_pDocument->GetPathName() : std::string();
    // Only the last suffix is replaced: a document named scan.1.plt proposes scan.1.csv.
    const std::string proposed = document.empty() ? std::string("trace.csv")
                                                  : QFileInfo(QString::fromStdString(document))
                                                        .completeBaseName()
                                                        .append(QStringLiteral(".csv"))
                                                        .toStdString();
    const std::optional<std::string> name =
        host.AskSaveFileName({kTraceFilterLabel, {"*.csv"}, proposed});
    if (!name || name->empty())
        return;
    std::string path = *name;
    // A name typed with another extension keeps it; only one without any gets .csv.
    if (PathExtension(path).empty())
        path += ".csv";
    if (const auto saved = SaveTraceCsv(path, TracesCsv(traces)); !saved)
        throw CMessageException("The trace data was not saved to " + path + ":\n" + saved.error());
}

void CZorvikView::OnFilePrint(QPrinter& printer) {
    {
        // The inner block ends the scope and the dialog before the page is printed, so poll ticks
        // are dropped only while the dialog is open.
        SystemDialogScope scope;
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintPage(printer, [this](QPainter& painter) { PaintPrintedPage(painter); });
}

void CZorvikView::OnFilePrintDirect(QPrinter& printer) {
    PrintPage(printer, [this](QPainter& painter) { PaintPrintedPage(painter); });
}

void CZorvikView::OnFilePrintPreview(QPrinter& printer) {
    QPrintPreviewDialog preview(&printer, this);
    // The dialog may ask for the page more than once, for instance after a change of orientation,
    // so it is painted afresh each time by the routine that prints use.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        QPainter painter;
        // Returns quietly instead of throwing as PrintPage does, since an exception here would
        // have to pass through Qt's signal call.
        if (!painter.begin(target))
            return;
        PaintPrintedPage(painter);
    });
    preview.exec();
}

QImage CZorvikView::PrintImage() const {
    return m_pDocument ? WholePicture(Qt::white) : QImage();
}

// Printing and preview both come through here, so a change to the page shows in both.
void CZorvikView::PaintPrintedPage(QPainter& painter) const {
    if (const Plot* plot = ShownPlot())
        PaintPlotPage(painter, *plot, m_app.PlotDrawing(), PrintOptions());
    else
        PaintPicturePage(painter, PrintImage(), PrintOptions());
}

PageOptions CZorvikView::PrintOptions() const {
    // The caption is the document's when there is one, otherwise the capture's.
    return m_app.PrintedPage(m_pDocument ? m_pDocument->PictureCaption() : m_app.CaptureCaption());
}
