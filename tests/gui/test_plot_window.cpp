// A plot (an HP-GL dump) in the desktop program: drawn in the view as
// vectors that zoom and turn, skipped instructions counted in the status
// bar, its trace exported, and the plot copied, saved and printed to a real
// PDF read back.
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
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

// The bounds of the pixels inked in colour: close to it, or to it blended
// with the white paper as an antialiased thin line is (at least a third
// of the way from white).
QRect InkOf(const QImage& image, QColor colour) {
    QRect bounds;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const double ink[3] = {255.0 - colour.red(), 255.0 - colour.green(), 255.0 - colour.blue()};
    const double length2 = ink[0] * ink[0] + ink[1] * ink[1] + ink[2] * ink[2];
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor pixel = rgb.pixelColor(x, y);
            const double away[3] = {255.0 - pixel.red(), 255.0 - pixel.green(),
                                    255.0 - pixel.blue()};
            const double t = (away[0] * ink[0] + away[1] * ink[1] + away[2] * ink[2]) / length2;
            double off = 0;
            for (int c = 0; c < 3; ++c)
                off += std::pow(away[c] - std::min(t, 1.0) * ink[c], 2);
            if (t > 0.33 && std::sqrt(off) < 40)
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

// A spectrum analyser's plot: a 10 x 8 grid of 800 x 750 units, a trace
// of 101 points rising from the centre line, and the labels that give the
// scale.
QByteArray AnalyserPlot() {
    QByteArray out = "IN;SP1;PU1000,1000;PD1000,7000,9000,7000,9000,1000,1000,1000;";
    for (int i = 1; i < 10; ++i)
        out += QString("PU%1,1000;PD%1,7000;").arg(1000 + i * 800).toLatin1();
    for (int i = 1; i < 8; ++i)
        out += QString("PU1000,%1;PD9000,%1;").arg(1000 + i * 750).toLatin1();
    out += "PU;SP2;PA1000,4000;PD";
    for (int i = 1; i <= 100; ++i)
        out += QString("%1,%2%3")
                   .arg(1000 + i * 80)
                   .arg(4000 + i * 10)
                   .arg(i < 100 ? "," : ";")
                   .toLatin1();
    out += "PU;SP1;PA1000,7200;LBSTART 1 MHZ\x03PA6000,7200;LBSTOP 2 MHZ\x03"
           "PA1000,7500;LBRL 0dBm\x03PA6000,7500;LB10 DB/\x03";
    return out;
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

    // Drawn in the pens' colours as a picture of the plot settings' size,
    // fitted at first (it is larger than the window) with the plot's aspect
    // kept; it zooms and scrolls like a raster, turns by being drawn again
    // on the turned picture, and the status bar counts the skipped
    // instructions.
    void viewShowsThePlotAsAPicture() {
        StartOnPlot();
        for (const QSize frame : {QSize(1100, 500), QSize(520, 900)}) {
            const QImage shown = Grab(frame);
            QVERIFY(View().IsZoomToFit());
            const QRect red = InkOf(shown, Pen(2));
            QVERIFY2(!red.isEmpty(), "pen 2 draws in its colour");
            QVERIFY(!InkOf(shown, Pen(4)).isEmpty());
            QVERIFY(shown.rect().contains(red));
            QVERIFY2(std::abs(Aspect(red) - kFrameAspect) < 0.03,
                     qPrintable(QString::number(Aspect(red))));
            const double fill = std::max(double(red.width()) / shown.width(),
                                         double(red.height()) / shown.height());
            QVERIFY2(fill > 0.75, qPrintable(QString::number(fill)));
        }
        for (int id : {ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_RIGHT, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_FIT,
                       ID_EXPORT_TRACE})
            QVERIFY(Frame().Action(id)->isEnabled());
        QCOMPARE(Frame().PlotPaneText(), QStringLiteral("Plot: 2 unknown instructions skipped"));

        // At the actual size the 1600 x 1200 picture scrolls; the frame
        // spans 9900 of the paper's 10900 units across it.
        m_f->shell.RunCommand(ID_VIEW_ACTUAL_SIZE);
        QImage shown = Grab(QSize(1100, 500));
        QCOMPARE(View().Zoom(), 1.0);
        QVERIFY(View().horizontalScrollBar()->maximum() > 0);
        QRect red = InkOf(shown, Pen(2));
        QVERIFY2(std::abs(red.left() - 500 * 1600.0 / 10900) < 3,
                 qPrintable(QString::number(red.left())));
        m_f->shell.RunCommand(ID_VIEW_ZOOM_IN);
        QVERIFY(View().Zoom() > 1.0);

        // A quarter turn: portrait, drawn again.
        m_f->shell.RunCommand(ID_VIEW_ZOOM_FIT);
        m_f->shell.RunCommand(ID_VIEW_ROTATE_RIGHT);
        QCOMPARE(m_f->app.Settings().m_nRotation, 90);
        shown = Grab(QSize(520, 900));
        red = InkOf(shown, Pen(2));
        QVERIFY2(std::abs(Aspect(red) - 1 / kFrameAspect) < 0.03,
                 qPrintable(QString::number(Aspect(red))));
        m_f->shell.RunCommand(ID_VIEW_ROTATE_LEFT);

        m_f->shell.RunCommand(ID_FILE_NEW);
        QVERIFY(!View().ShownPlot());
        QVERIFY(!Frame().Action(ID_EXPORT_TRACE)->isEnabled());
        QVERIFY(Frame().PlotPaneText().isEmpty());
    }

    // Export Trace Data: the plot's trace with its frequency and level as
    // CSV, ".csv" added to a name without extension; a plot without a
    // graticule says so and asks for no name.
    void exportTraceData() {
        ModalAnswerer answerer;
        const QString plot = FilePath("analyser.hpgl");
        TestSupport::WriteFile(plot, AnalyserPlot());
        QVERIFY(!m_f->shell.InitInstance({"zorvik", plot}));
        answerer.QueueFileName(FilePath("trace"));
        m_f->shell.RunCommand(ID_EXPORT_TRACE);
        QVERIFY2(answerer.boxTexts.isEmpty(), qPrintable(answerer.boxTexts.join('\n')));
        QCOMPARE(answerer.fileDialogs.size(), 1);
        QCOMPARE(QFileInfo(answerer.fileDialogs[0].proposed).fileName(), "analyser.csv");
        const QStringList csv =
            QString::fromLatin1(TestSupport::ReadFile(FilePath("trace.csv"))).split('\n');
        QCOMPARE(csv[0], "# x from START 1 MHZ STOP 2 MHZ; y from RL 0dBm 10 DB/");
        QCOMPARE(csv[1], "trace,x_div,y_div,frequency_Hz,level_dBm");
        QCOMPARE(csv[2], "1,0.0000,4.0000,1000000.0,-40.000");
        QCOMPARE(csv.size(), 2 + 101 + 1);

        TestSupport::WriteFile(plot, "IN;SP1;PA0,0;PD1000,1000;");
        m_f->shell.OpenDocumentFile(plot);
        m_f->shell.RunCommand(ID_EXPORT_TRACE);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        QCOMPARE(answerer.boxTexts.size(), 1);
        QVERIFY(answerer.boxTexts[0].startsWith("The plot holds no trace: it has no graticule"));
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
