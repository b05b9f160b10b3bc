// Pictures that come into the window as documents: opened files start
// with a view of their own.
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "shell_fixture.h"
#include "support/test_support.h"

class TestDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_f;

    CZorvikView& View() { return m_f->shell.Frame()->View(); }
    void Start() {
        QVERIFY(!m_f->shell.InitInstance({"zorvik"}));
        QVERIFY(QTest::qWaitForWindowExposed(m_f->shell.Frame()));
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { m_f = std::make_unique<ShellFixture>(); }
    void cleanup() {
        if (m_f->shell.Frame())
            m_f->shell.ExitInstance();
        m_f.reset();
    }

    // An opened picture starts fitted when it is larger than the window,
    // else at the actual size, scrolled to the top left, whatever zoom and
    // scroll the picture before had.
    void openStartsWithAFreshView() {
        const QString colour = TestSupport::SamplePath("advantest_r3273_color.pcl");
        const QString tek = TestSupport::SamplePath("tek_tds420a_thinkjet.pcl");
        if (colour.isEmpty())
            SKIP_WITHOUT_SAMPLES();
        Start();
        CZorvikView& view = View();

        m_f->shell.OpenDocumentFile(colour);
        QVERIFY(view.IsZoomToFit());
        view.OnActualSize();
        view.OnZoomIn();
        view.OnZoomIn();
        QCOMPARE(view.Zoom(), 2.0);
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);

        m_f->shell.OpenDocumentFile(tek);
        QVERIFY(!view.IsZoomToFit());
        QCOMPARE(view.Zoom(), 1.0);
        QCOMPARE(view.horizontalScrollBar()->value(), 0);
        QCOMPARE(view.verticalScrollBar()->value(), 0);

        view.OnZoomIn();
        m_f->shell.OpenDocumentFile(colour);
        QVERIFY(view.IsZoomToFit());
    }
};

QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
