// A plot (an HP-GL dump) in the desktop program: drawn in the view as
// vectors fitted to the window, the raster-only commands disabled, skipped
// instructions counted in the status bar, and the plot copied, saved and
// printed to a real PDF read back.
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QtTest>
#include <memory>

#include "capture/plot.h"
#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "modal_answerer.h"
#include "shell_fixture.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace {

// A frame in pen 2 around most of the hard-clip area (9900 x 6650 plotter
// units, so the plot's aspect shows in it), a diagonal in pen 4, a label,
// and two instructions no plotter knows.
constexpr char kPlotStream[] = "IN;SP2;PU500,500;PD10400,500,10400,7150,500,7150,500,500;"
                               "SP4;PU2000,2000;PD9000,6000;ZZ1;XQ;SP3;PA4000,3000;LBZorvik\x03;"
                               "SP0;";
constexpr double kFrameAspect = 9900.0 / 6650.0;

// The bounds of the pixels close to colour.
QRect InkOf(const QImage& image, QColor colour) {
    QRect bounds;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor pixel = rgb.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

QRect DarkInk(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

double Aspect(const QRect& r) {
    return double(r.width()) / r.height();
}

} // namespace

class TestPlotWindow : public QObject {
    Q_OBJECT

    struct Fixture : ShellFixture {
        QStringList boxes;
    };
    std::unique_ptr<Fixture> m_f;

    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }
    CMainFrame& Frame() { return *m_f->shell.Frame(); }
    CZorvikView& View() { return Frame().View(); }
    QColor Pen(int pen) const { return m_f->app.Settings().m_PlotSettings.colours.For(pen); }

    // Starts the program on the plot file.
    void StartOnPlot() {
        const QString plot = FilePath("plot.hpgl");
        TestSupport::WriteFile(plot, QByteArray(kPlotStream));
        QVERIFY(!m_f->shell.InitInstance({"zorvik", plot}));
        m_f->shell.Host()->SetBoxFunction(
            [this](QMessageBox::Icon, const QString& text) { m_f->boxes << text; });
        QVERIFY(m_f->app.CapturedPlot());
        QCOMPARE(View().ShownPlot(), &*m_f->app.CapturedPlot());
    }

    QImage Grab(QSize frame) {
        Frame().resize(frame);
        QCoreApplication::processEvents();
        return View().grab().toImage();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { m_f = std::make_unique<Fixture>(); }
    void cleanup() { m_f.reset(); }

    // Drawn in the pens' colours, fitted whole into windows of either
    // shape with the plot's aspect kept; zoom and turn are off while a plot
    // is shown, the skipped instructions are counted, and a new document
    // brings the raster's commands back.
    void viewShowsThePlotFitted() {
        StartOnPlot();
        for (const QSize frame : {QSize(1100, 500), QSize(520, 900)}) {
            const QImage shown = Grab(frame);
            const QRect red = InkOf(shown, Pen(2));
            QVERIFY2(!red.isEmpty(), "pen 2 draws in its colour");
            QVERIFY(!InkOf(shown, Pen(4)).isEmpty());
            QVERIFY(shown.rect().contains(red));
            QVERIFY2(std::abs(Aspect(red) - kFrameAspect) < 0.03,
                     qPrintable(QString::number(Aspect(red))));
            // Fitted: the frame reaches nearly across the limiting side.
            const double fill = std::max(double(red.width()) / shown.width(),
                                         double(red.height()) / shown.height());
            QVERIFY2(fill > 0.85, qPrintable(QString::number(fill)));
        }
        for (int id :
             {ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_RIGHT, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_FIT})
            QVERIFY(!Frame().Action(id)->isEnabled());
        QCOMPARE(m_f->app.CapturedPlot()->unknownInstructions, 2);
        QCOMPARE(Frame().PlotPaneText(), QStringLiteral("Plot: 2 unknown instructions skipped"));

        m_f->shell.RunCommand(ID_FILE_NEW);
        QVERIFY(!View().ShownPlot());
        m_f->app.Picture().m_nRows = 2;
        m_f->app.Picture().m_nWidth = 16;
        m_f->shell.Host()->Repaint();
        QVERIFY(Frame().Action(ID_VIEW_ROTATE_LEFT)->isEnabled());
        QVERIFY(Frame().PlotPaneText().isEmpty());
    }

    // Copy: the image at the settings' size and the SVG document.
    void copyPutsImageAndSvg() {
        StartOnPlot();
        TestSupport::ChangeSettings(
            m_f->app, [&](AppSettings& s) { s.m_PlotSettings.size = QSize(800, 560); });
        m_f->shell.RunCommand(ID_EDIT_COPY);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(image.size(), QSize(800, 560));
        QVERIFY(!InkOf(image, Pen(2)).isEmpty());
        QSvgRenderer svg(data->data(QStringLiteral("image/svg+xml")));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 800, 560));
    }

    // Save Image as writes the plot in the chosen format: PNG at the
    // settings' size in colour, SVG as vectors, PDF as the printed page.
    void saveImageAsWritesThePlot() {
        ModalAnswerer answerer;
        StartOnPlot();
        TestSupport::ChangeSettings(
            m_f->app, [&](AppSettings& s) { s.m_PlotSettings.size = QSize(640, 480); });
        for (const char* name : {"out.png", "out.svg", "out.pdf"}) {
            answerer.QueueFileName(FilePath(name));
            m_f->shell.RunCommand(ID_SAVE_IMAGE);
        }
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.join('\n')));
        const QImage png(FilePath("out.png"));
        QCOMPARE(png.size(), QSize(640, 480));
        QVERIFY(!InkOf(png, Pen(4)).isEmpty());
        const QByteArray svg = TestSupport::ReadFile(FilePath("out.svg"));
        QVERIFY2(svg.contains("<path") || svg.contains("<polyline"), "drawn as vectors");
        QVERIFY(!svg.contains("<image"));
        QImage drawn(640, 480, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            QSvgRenderer(svg).render(&painter);
        }
        QVERIFY(!InkOf(drawn, Pen(2)).isEmpty());
        if (!PdfPage::ToolsThere())
            QSKIP("poppler's tools are not installed");
        QCOMPARE(PdfPage::Pages(FilePath("out.pdf")), 1);
        QCOMPARE(PdfPage::Text(FilePath("out.pdf")), QStringLiteral("plot.hpgl"));
    }

    // Printing puts the plot across the printable width at the top,
    // keeping its aspect, with the document's name below it.
    void printPutsThePlotOnThePage() {
        if (!PdfPage::ToolsThere())
            QSKIP("poppler's tools are not installed");
        StartOnPlot();
        const QString pdf = FilePath("printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(150);
        View().OnFilePrintDirect(printer);
        QCOMPARE(PdfPage::Pages(pdf), 1);
        QCOMPARE(PdfPage::Text(pdf), QStringLiteral("plot.hpgl"));
        const int dpi = printer.resolution();
        const QRect printable = printer.pageLayout().paintRectPixels(dpi);
        const QImage area = PdfPage::Render(pdf, dpi, printable);
        QVERIFY(!area.isNull());
        // The frame spans 9900 of the hard-clip area's 10900 units across.
        const int plotBottom = printable.width() * 7650 / 10900;
        const QRect ink = DarkInk(area.copy(0, 0, area.width(), plotBottom));
        const double across = double(ink.width()) / printable.width();
        QVERIFY2(std::abs(across - 9900.0 / 10900.0) < 0.02, qPrintable(QString::number(across)));
        QVERIFY2(std::abs(Aspect(ink) - kFrameAspect) < 0.03,
                 qPrintable(QString::number(Aspect(ink))));
        QVERIFY(ink.top() < printable.width() * 650 / 10900 + 3);
        // The caption below the plot, nothing further down.
        QVERIFY(PdfPage::InkInRows(area, plotBottom, plotBottom + dpi / 2));
        QVERIFY(!PdfPage::InkInRows(area, plotBottom + dpi / 2, area.height()));
    }
};

QTEST_MAIN(TestPlotWindow)
#include "test_plot_window.moc"
