#pragma once

#include <QImage>
#include <QWidget>

class CZorvikApp;
class CZorvikDoc;
class QPrinter;

// The view of the single-document window: paints the screen raster of the
// application object (the shared picture of raster_image.h) at the top-left
// corner on the window colour, one raster pixel per logical pixel, with no
// scaling and no scroll bars. It draws nothing while it has no document.
// It also prints that picture, copies it to the clipboard and saves it as
// an image file.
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
    // extension. Cancel saves nothing; a failed save says why.
    void OnFileSaveImageAs();

    // Print with the print dialog, direct print to the given printer, and
    // the print preview. Each prints one page: the raster at one pixel per
    // printer dot at the top-left of the printable area. Throw
    // CMessageException("Could not start print job.") when the job cannot
    // start.
    void OnFilePrint(QPrinter& printer);
    void OnFilePrintDirect(QPrinter& printer);
    void OnFilePrintPreview(QPrinter& printer);

    QSize sizeHint() const override;

signals:
    // A paint of the view has finished.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CZorvikApp& m_app;
    CZorvikDoc* m_pDocument = nullptr;
};
