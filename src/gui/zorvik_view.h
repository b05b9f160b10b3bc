#pragma once

#include <QImage>
#include <QWidget>

#include "present/picture_page.h"

class CZorvikApp;
class CZorvikDoc;
class QPrinter;

// The view of the single-document window: paints the screen raster of the
// application object (the shared picture of raster_image.h) at the top-left
// corner on the window colour, one raster pixel per logical pixel, with no
// scaling and no scroll bars. It draws nothing while it has no document.
// It also prints that picture, copies it to the clipboard and saves it as
// an image file or a PDF page. Its size follows the picture's width.
class CZorvikView : public QWidget {
    Q_OBJECT
public:
    explicit CZorvikView(CZorvikApp& app, QWidget* parent = nullptr);

    void SetDocument(CZorvikDoc* document) { m_pDocument = document; }
    CZorvikDoc* GetDocument() const { return m_pDocument; }

    // What a paint puts on screen: the raster on the window colour, or a
    // null image when there is no document or no row.
    QImage ScreenImage() const;

    // Puts the picture of m_nWidth x m_nRows on the clipboard (1 x 1 when
    // either is 0). Virtual, so a derived view may copy otherwise.
    virtual void CopyToClipboard();
    void OnEditCopy() { CopyToClipboard(); }

    // "Save Image as": asks for a name (asking before overwriting, no
    // default extension) and saves the picture in the format of the name's
    // extension (".pdf": the printed page). Cancel saves nothing; a failed
    // save says why.
    void OnFileSaveImageAs();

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

    // The picture's width (the classic picture's 576 columns, or
    // kFirstViewWidth before the first picture) by the raster's 500 rows.
    QSize sizeHint() const override;
    // After the raster changed: a picture wider than the view widens the
    // window as far as the screen allows (it never narrows it), then the
    // view is repainted.
    void FollowPicture();

    // The width shown before any picture: the rows of most instruments'
    // print-outs.
    static constexpr int kFirstViewWidth = 640;

signals:
    // A paint of the view has finished.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CZorvikApp& m_app;
    CZorvikDoc* m_pDocument = nullptr;
};
