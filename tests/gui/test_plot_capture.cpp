// A plot from zorvik-sim in the desktop program, both ways an instrument
// plots: as a talker, captured by Comm, and as the bus controller, to the
// Plotter mode. The plot is captured, auto-saved, shown in the view and
// exported as SVG and PDF; while the Plotter mode is on, Comm and Save State wait.

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/dump_pane.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "modal_answerer.h"
#include "shell_fixture.h"
#include "support/pdf_page.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

// Pixels in the simulator's trace colour, pen 2's red.
int RedPixels(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            count += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    return count;
}

} // namespace

class TestPlotCapture : public QObject {
    Q_OBJECT

    using Fixture = ShellFixture;
    std::unique_ptr<Fixture> m_f;

    CMainFrame& Frame() { return *m_f->shell.Frame(); }
    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }
    bool Enabled(int id) { return Frame().Action(id)->isEnabled(); }
    bool Checked(int id) { return Frame().Action(id)->isChecked(); }

    // Polls by hand, quickly, until the dump pane says a dump was saved or
    // the time is up; the instrument answers in real time meanwhile.
    // The pane's texts on the way are kept in paneTexts.
    bool TickUntilSaved(QStringList& paneTexts) {
        QDeadlineTimer deadline(30000);
        while (!Frame().DumpFeedback().text().startsWith("Saved: ") && !deadline.hasExpired()) {
            m_f->app.OnTimer(m_f->app.TimerId());
            paneTexts << Frame().DumpFeedback().text();
            QTest::qWait(5);
        }
        return Frame().DumpFeedback().text().startsWith("Saved: ");
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { m_f = std::make_unique<Fixture>(); }
    void cleanup() {
        m_f->shell.ExitInstance();
        m_f.reset();
    }

    void capturesShowsAndSavesAPlot_data() {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("command");
        QTest::newRow("talker, by Comm")
            << QStringList{"--plot", "--print-on-connect"} << int(ID_COMM);
        QTest::newRow("controller, by the Plotter mode")
            << QStringList{"--plot-controller", "--print-on-connect"} << int(ID_PLOTTER);
    }
    void capturesShowsAndSavesAPlot() {
        QFETCH(QStringList, simOptions);
        QFETCH(int, command);
        TestSupport::SimProcess sim(simOptions);
        QVERIFY(!sim.Port().isEmpty());
        QVERIFY(!m_f->shell.InitInstance({"zorvik"}));
        CZorvikApp& app = m_f->app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strPort = sim.Port().toStdString();
            s.m_strDumpFile = FilePath("plot%03d.png").toStdString();
            s.m_nLastDump = 1;
        });

        m_f->shell.RunCommand(command);
        QVERIFY(Checked(command));
        const bool plotter = command == ID_PLOTTER;
        QCOMPARE(Enabled(ID_COMM), !plotter);
        QCOMPARE(Enabled(ID_SAVE_STATE), !plotter);
        QCOMPARE(Enabled(ID_RESTORE_STATE), !plotter);
        QCOMPARE(Enabled(ID_SEND_COMMAND), !plotter);
        QVERIFY(Enabled(ID_PLOTTER));

        QStringList paneTexts;
        QVERIFY2(TickUntilSaved(paneTexts), qPrintable(Frame().DumpFeedback().text()));
        // While it came, the pane counted the plot's vectors.
        QVERIFY(!paneTexts.filter(QRegularExpression("^Receiving: .*, \\d+ vectors$")).isEmpty());
        QCOMPARE(Frame().DumpFeedback().text(), QString("Saved: plot002.png"));
        QVERIFY(app.CapturedPlot() && app.CapturedPlot()->HasDrawn());
        const QImage saved(FilePath("plot002.png"));
        QCOMPARE(saved.size(), QSize(1600, 1200));
        QVERIFY(TestSupport::BlackPixels(saved).size() > 1000);

        // Shown in the window, the trace in its pen's colour.
        CZorvikView& view = Frame().View();
        QCOMPARE(view.ShownPlot(), &*app.CapturedPlot());
        QVERIFY(RedPixels(view.grab().toImage()) > 50);

        // Exported as SVG (vectors, drawn back) and as a PDF page.
        QStringList boxes;
        m_f->shell.Host()->SetBoxFunction(
            [&](QMessageBox::Icon, const QString& text) { boxes << text; });
        ModalAnswerer answerer;
        for (const char* name : {"plot.svg", "plot.pdf"}) {
            answerer.QueueFileName(FilePath(name));
            m_f->shell.RunCommand(ID_SAVE_IMAGE);
        }
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QImage drawn(800, 600, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            QSvgRenderer(FilePath("plot.svg")).render(&painter);
        }
        QVERIFY(RedPixels(drawn) > 50);
        if (PdfPage::ToolsThere())
            QCOMPARE(PdfPage::Pages(FilePath("plot.pdf")), 1);

        m_f->shell.RunCommand(command);
        QVERIFY(!Checked(command));
        QVERIFY(Enabled(ID_COMM) && Enabled(ID_SAVE_STATE) && Enabled(ID_PLOTTER));
        QVERIFY(Enabled(ID_RESTORE_STATE) && Enabled(ID_SEND_COMMAND));
    }
};

QTEST_MAIN(TestPlotCapture)
#include "test_plot_capture.moc"
