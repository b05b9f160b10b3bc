#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <optional>

#include "present/dot_look.h"

#include "present/picture_page.h"

class CZorvikApp;
class CZorvikDoc;
class GuiHost;
class QPainter;
class QPrinter;
struct Plot;

// The view of the single-document window: paints the screen raster of the
// application object (the shared picture of raster_image.h, turned as the
// Rotation setting says) at the top-left corner on the window colour, or
// centred while it is fitted to the window. At the actual size one picture
// pixel is one logical pixel; the view zooms in steps and can fit the
// whole picture into the window. Enlarged, pixels stay crisp and square;
// reduced, each screen pixel shows the average of the picture pixels it
// covers, so thin strokes and dithered areas keep their weight. A picture
// larger than the window scrolls, and only the part in sight is painted.
// It draws nothing while it has no document.
// A plot (an HP-GL capture) is drawn instead as vectors on white paper, as
// a picture of the plot settings' image size (turned as the Rotation
// setting says) that zooms, scrolls and fits as a raster does, sharp at
// every zoom. It also prints that picture, copies it to the clipboard and
// saves it as an image file or a PDF page. It asks for the picture's width
// when the window is first sized; after that the picture fits the window.
class CZorvikView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CZorvikView(CZorvikApp& app, QWidget* parent = nullptr);

    void SetDocument(CZorvikDoc* document) {
        m_pDocument = document;
        viewport()->update();
    }
    CZorvikDoc* GetDocument() const { return m_pDocument; }

    // The picture a paint puts on screen, at its own size: the raster on
    // the window colour, or a null image when there is no document or no
    // row.
    QImage ScreenImage() const;

    // Whether the view shows anything: a plot, or a raster with rows.
    bool ShowsPicture() const { return ShownPlot() || !ScreenImage().isNull(); }

    // The plot the view shows in place of the raster: the application's
    // captured plot while there is a document; nullptr for a raster.
    const Plot* ShownPlot() const;

    // Puts the picture of m_nWidth x m_nRows on the clipboard (1 x 1 when
    // either is 0); a plot as an image of the plot settings' size and as
    // SVG. Virtual, so a derived view may copy otherwise.
    virtual void CopyToClipboard();
    void OnEditCopy() { CopyToClipboard(); }

    // "Save Image as": asks for a name (one filter a format, the document's
    // or capture's name proposed in the dump folder, asking before
    // overwriting; a name without an extension takes the chosen filter's)
    // and saves the picture or the plot in the format of the name's
    // extension (".pdf": the printed page). Cancel saves nothing; a failed
    // save says why.
    void OnFileSaveImageAs();

    // "Export Trace Data…": the traces of the plot shown, as CSV (see
    // plot_trace.h). A plot without a trace says so and asks for no name;
    // otherwise it asks for a name (".csv" added when the name has no
    // extension) and writes the file, saying why when it cannot.
    void OnFileExportTraceData(GuiHost& host);

    // Print with the print dialog, direct print to the given printer, and
    // the print preview. Each prints one page (picture_page.h): the picture
    // scaled to the printable area, top and centred, with the document's
    // name or the capture's time below it; with the "One printer dot per
    // pixel" setting the picture at one pixel per printer dot at the
    // top-left instead. Throw CMessageException("Could not start print
    // job.") when the job cannot start.
    void OnFilePrint(QPrinter& printer);
    void OnFilePrintDirect(QPrinter& printer);
    void OnFilePrintPreview(QPrinter& printer);
    // The page that printing puts on paper: the picture on white (null
    // without a document) and its layout.
    QImage PrintImage() const;
    PageOptions PrintOptions() const;
    // Paints the printed page on a started painter on a page device: the
    // plot's page when a plot is shown, else the picture's.
    void PaintPrintedPage(QPainter& painter) const;

    // The picture's width at the zoom (the classic picture's 576 columns,
    // or kFirstViewWidth before the first picture; the width at its own
    // size while it is fitted), with room for the scroll bar when it is
    // taller than the raster's 500 rows, by those 500 rows.
    QSize sizeHint() const override;
    // After the raster or its turn changed: the view is fitted again and
    // repainted; the window keeps its size.
    void FollowPicture();
    // A picture that was opened (not one that arrives): it starts at Zoom
    // to Fit when it is larger than the window, otherwise at the actual
    // size, scrolled to the top left. Until the user zooms, later pictures
    // and window sizes follow the same rule.
    void ShowNewDocument();

    // --- zoom ---
    // "Zoom to Fit": on, the picture is scaled to show whole in the
    // window, up or down, and follows the window's size; off, it goes back
    // to the zoom it had before.
    bool IsZoomToFit() const { return m_fit; }
    void SetZoomToFit(bool fit);
    void OnZoomToFit() { SetZoomToFit(!m_fit); }
    // One picture pixel per logical pixel, fitting off.
    void OnActualSize();
    // One zoom step up or down (view_zoom.h), about the middle of the
    // window; fitting goes off.
    void OnZoomIn();
    void OnZoomOut();
    // Screen pixels per picture pixel as the picture is painted now.
    double Zoom() const;
    // Where the picture's top-left corner is in the viewport: off by the
    // scroll position, or centred while fitted.
    QPoint PictureOrigin() const;

    // The width shown before any picture: the rows of most instruments'
    // print-outs.
    static constexpr int kFirstViewWidth = 640;

signals:
    // A paint of the view has finished.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel with the control key zooms about the pointer; without it,
    // it scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Dragging the picture out gives it as an image and an image file
    // (picture_drag.h).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_dragStart;
    // What the picture is drawn from; the drawn picture is kept until one
    // of these changes or FollowPicture says the raster did.
    struct PictureSource {
        uint32_t rows = 0;
        int32_t width = 0;
        bool classic = false;
        PictureLook look;
        uint64_t decodes = 0;
        QRgb background = 0;
        bool operator==(const PictureSource&) const = default;
    };
    PictureSource Source() const;
    // The screen picture as the view shows it (the classic picture as
    // RenderScreen draws it, else the print's dots as the picture settings
    // show them), whether or not there is a document.
    const QImage& Picture() const;
    // The picture the clipboard and printing take, on paper of the colour
    // given: 1 x 1 paper when there is none.
    QImage WholePicture(QColor paper) const;
    // The picture's size at the actual size: the raster's, or a plot's
    // image size, turned.
    QSize PictureSize() const;
    QSize ShownSize() const;
    // Sets the zoom (fitting off), keeping the picture's point under
    // anchor, in viewport pixels, in its place.
    void ZoomAbout(double scale, QPointF anchor);
    void UpdateScrollBars();
    // Under the automatic zoom: fitted when the picture at its actual size
    // does not fit the window.
    void ApplyAutomaticZoom();
    // The picture reduced to deviceSize by area averaging, kept until the
    // picture or the size changes.
    const QImage& ReducedPicture(QSize deviceSize) const;
    void PaintShownPlot(const Plot& plot, const QRect& exposed);

    CZorvikApp& m_app;
    CZorvikDoc* m_pDocument = nullptr;
    double m_scale = 1.0; // the zoom while not fitting
    bool m_fit = false;
    bool m_automaticZoom = false; // Fit or actual size by the picture's size
    int m_wheelTurn = 0;          // wheel angle not yet used up by a step (1/8 degree)
    mutable QImage m_picture;
    mutable std::optional<PictureSource> m_pictureSource;
    mutable QImage m_reduced;
    mutable qint64 m_reducedFrom = 0; // the cache key of the picture reduced
};
