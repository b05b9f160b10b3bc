// Save State, Restore State and Check CRC from the desktop program's menus,
// against a real pseudo-terminal: the file dialogs they ask with, what a
// cancelled dialog leaves, and what a chosen file gets.
#include <QDir>
#include <QProgressDialog>
#include <QtTest>
#include <memory>

#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/gui_host.h"
#include "gui/zorvik_shell.h"
#include "modal_answerer.h"
#include "shell_fixture.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

// Records the text of Restore State's progress window each time it is
// shown or hidden.
class ProgressWatcher : public QObject {
public:
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
            watched->objectName() == QLatin1String("restoreProgress"))
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched))
                texts << dialog->labelText();
        return false;
    }
};

} // namespace

class TestStateCommands : public QObject {
    Q_OBJECT

    struct Fixture : ShellFixture {
        TestSupport::PtyPair pty;
        ModalAnswerer answerer;
        QList<QPair<QMessageBox::Icon, QString>> boxes;
    };
    std::unique_ptr<Fixture> m_f;

    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }
    // The one file dialog shown so far, as "filter|save" ("|open" when it
    // opens a file).
    QString OnlyDialog() const {
        if (m_f->answerer.fileDialogs.size() != 1)
            return QStringLiteral("%1 dialogs").arg(m_f->answerer.fileDialogs.size());
        const ModalAnswerer::FileDialogSeen& seen = m_f->answerer.fileDialogs[0];
        return seen.nameFilters.join(';') +
               (seen.acceptMode == QFileDialog::AcceptSave ? "|save" : "|open");
    }
    // Starts the state capture and lets the instrument's answer arrive
    // through the poll, ticked by hand.
    bool CaptureAnswer(const QByteArray& answer) {
        m_f->shell.RunCommand(ID_SAVE_STATE);
        if (m_f->app.Mode() != LinkMode::SavingState)
            return false;
        m_f->pty.ReadSettled(1);
        if (!m_f->pty.Write(answer))
            return false;
        for (int i = 0; i < 100 && m_f->app.StateAnswer().size() < std::size_t(answer.size());
             ++i) {
            QTest::qWait(20);
            m_f->app.OnTimer(m_f->app.TimerId());
        }
        return m_f->app.StateAnswer().size() == std::size_t(answer.size());
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        m_f = std::make_unique<Fixture>();
        QVERIFY(!m_f->shell.InitInstance({"zorvik"}));
        m_f->shell.Host()->SetBoxFunction([this](QMessageBox::Icon icon, const QString& text) {
            m_f->boxes.append({icon, text});
        });
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = m_f->pty.SlavePath(); });
    }
    void cleanup() {
        m_f->shell.ExitInstance();
        m_f.reset();
    }

    // Check CRC asks for a state file and shows its figures; a bad file
    // gives an error box naming it, a cancelled dialog nothing.
    void checkCrc_data() {
        QTest::addColumn<QByteArray>("file"); // empty: the dialog is cancelled
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("good file")
            << QByteArray::fromHex("00 00 00 05 61 62 63 82 A6") << int(QMessageBox::Information)
            << "Length: 5, File CRC: 82A6, Calculated CRC: 82A6\nThe checksum matches.";
        QTest::newRow("damaged") << QByteArray::fromHex("00 00 00 05 61 62 64 82 A6")
                                 << int(QMessageBox::Information)
                                 << "Length: 5, File CRC: 82A6, Calculated CRC: ";
        QTest::newRow("too short") << QByteArray::fromHex("00 00 00") << int(QMessageBox::Critical)
                                   << "This is not a state file.\n{path}: ";
        QTest::newRow("cancelled") << QByteArray() << -1 << "";
    }
    void checkCrc() {
        QFETCH(QByteArray, file);
        QFETCH(int, icon);
        QFETCH(QString, text);
        const QString path = FilePath("state.dat");
        if (!file.isEmpty()) {
            TestSupport::WriteFile(path, file);
            m_f->answerer.QueueFileName(path);
        }
        m_f->shell.RunCommand(ID_CHECK_CRC);
        QCOMPARE(OnlyDialog(), QString("Filename to check (*.dat) (*.dat)|open"));
        if (icon < 0) {
            QVERIFY(m_f->boxes.isEmpty());
            return;
        }
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(int(m_f->boxes[0].first), icon);
        const QString expected = QString(text).replace("{path}", path);
        QVERIFY2(m_f->boxes[0].second.startsWith(expected), qPrintable(m_f->boxes[0].second));
        if (QByteArray(QTest::currentDataTag()) == "damaged")
            QVERIFY2(m_f->boxes[0].second.endsWith(
                         "\nThe checksum does not match: the file is damaged."),
                     qPrintable(m_f->boxes[0].second));
    }

    // Restore State asks for the file to send; cancelled, the port is left
    // alone; chosen, the file goes out, the adapter is left local and a box
    // confirms it.
    void restoreState() {
        m_f->shell.RunCommand(ID_RESTORE_STATE);
        QCOMPARE(OnlyDialog(), QString("Filename to restore (*.dat, *.bin) (*.dat *.bin)|open"));
        QVERIFY(!m_f->app.Port().IsOpen());
        QCOMPARE(m_f->pty.ReadSettled(0), QByteArray());

        const QString path = FilePath("state.dat");
        TestSupport::WriteFile(path, "ab");
        m_f->answerer.QueueFileName(path);
        // The progress window's text as it shows and as it goes.
        ProgressWatcher progress;
        m_f->shell.RunCommand(ID_RESTORE_STATE);
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(int(m_f->boxes[0].first), int(QMessageBox::Information));
        QCOMPARE(m_f->boxes[0].second,
                 "The state in " + path + " was sent to the instrument (3 bytes).");
        QCOMPARE(progress.texts, (QStringList{"Sent 3 of 3 bytes", "Sent 3 of 3 bytes"}));
        const QByteArray wire = m_f->pty.ReadSettled(40);
        QVERIFY2(wire.contains("ab") && wire.endsWith("++loc\r\n"), wire.toHex(' ').constData());
    }

    // Save State's first step starts the state capture without a dialog;
    // the second asks where to keep the answer: cancelled, the capture ends
    // with nothing written; chosen, the answer is written as it came.
    void saveState() {
        const QByteArray answer("#A\x01\x02\x03", 5);
        QVERIFY(CaptureAnswer(answer));
        QVERIFY(m_f->answerer.fileDialogs.isEmpty());
        m_f->shell.RunCommand(ID_SAVE_STATE);
        QCOMPARE(OnlyDialog(), QString("Filename for save (*.dat) (*.dat)|save"));
        QCOMPARE(m_f->app.Mode(), LinkMode::Off);
        QVERIFY(!m_f->app.Port().IsOpen());
        QVERIFY(QDir(m_f->files.path()).isEmpty());

        QVERIFY(CaptureAnswer(answer));
        const QString path = FilePath("saved.dat");
        m_f->answerer.QueueFileName(path);
        m_f->shell.RunCommand(ID_SAVE_STATE);
        QCOMPARE(m_f->app.Mode(), LinkMode::Off);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        QCOMPARE(TestSupport::ReadFile(path), answer);

        // A name typed without an extension gets the dialog's default one.
        QVERIFY(CaptureAnswer(answer));
        m_f->answerer.QueueFileName(FilePath("typed"));
        m_f->shell.RunCommand(ID_SAVE_STATE);
        QCOMPARE(m_f->answerer.fileDialogs.last().defaultSuffix, QString("dat"));
        QCOMPARE(TestSupport::ReadFile(FilePath("typed.dat")), answer);
        QVERIFY(!QFile::exists(FilePath("typed")));
    }
};

QTEST_MAIN(TestStateCommands)
#include "test_state_commands.moc"
