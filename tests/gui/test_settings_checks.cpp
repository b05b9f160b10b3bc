// The Settings dialog's checks of what is typed: the GPIB address refused
// at the field unless it is one, the dump name pattern's warnings and the
// name the next dump gets.
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/zorvik_app.h"
#include "gui/settings_dialog.h"
#include "support/test_support.h"

namespace {

template <class T> T* Child(const QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

void SetText(const QWidget& dialog, const char* field, const QString& text) {
    auto* edit = Child<QLineEdit>(dialog, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestSettingsChecks : public QObject {
    Q_OBJECT

private slots:
    // Each pattern gets the warnings that fit it, and only those; the next
    // dump's name fills in the date, the time and the address in the field.
    void patternWarnings_data() {
        QTest::addColumn<QString>("pattern"); // in the test's folder
        QTest::addColumn<QString>("next");    // the next dump, in the folder
        QTest::addColumn<QString>("warning"); // how the warnings begin; "" for none
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QTest::newRow("one number") << "d%03d.png"
                                    << "d005.png"
                                    << "";
        QTest::newRow("two numbers") << "a%d_b%d.png"
                                     << "a%d_b%d-5.png"
                                     << "The pattern has more than one number";
        QTest::newRow("no image format") << "shot%03d.xyz"
                                         << "shot005.xyz"
                                         << "No image format for .xyz";
        QTest::newRow("no extension") << "shot%03d"
                                      << "shot005"
                                      << "No image format: the name has no extension";
        QTest::newRow("no number") << "same.png"
                                   << "same-5.png"
                                   << "The pattern has no number (such as %04d)";
        QTest::newRow("text conversion") << "x%s.png"
                                         << "x%s-5.png"
                                         << "The pattern has a % that is no number";
        QTest::newRow("two faults") << "a%d%d.txt"
                                    << "a%d%d-5.txt"
                                    << "The pattern has more than one number: it is taken as it "
                                       "stands, with \"-<number>\" added before the extension.\n"
                                       "No image format for .txt";
        QTest::newRow("date and address") << "{date}/id{id}_%04d.png" << today + "/id12_0005.png"
                                          << "";
    }
    void patternWarnings() {
        QFETCH(QString, pattern);
        QFETCH(QString, next);
        QFETCH(QString, warning);
        TestSupport::IsolatedSettings isolated;
        QTemporaryDir dir;
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [](AppSettings& s) {
            s.m_nLastDump = 4;
            s.m_strDumpFile = "~/d%03d.png";
        });
        SettingsDialog dialog(app);
        dialog.show();
        SetText(dialog, "m_editGpibId", "12");
        SetText(dialog, "m_editDumpFile", dir.path() + "/" + pattern);
        QCOMPARE(Child<QLabel>(dialog, "m_labelNextDump")->text(),
                 "Next dump: " + dir.path() + "/" + next);
        auto* shown = Child<QLabel>(dialog, "m_labelDumpWarning");
        if (warning.isEmpty()) {
            QVERIFY2(!shown->isVisible(), qPrintable(shown->text()));
        } else {
            QVERIFY(shown->isVisible());
            QVERIFY2(shown->text().startsWith(warning), qPrintable(shown->text()));
        }
    }

    // A whole number from 0 to 30, blanks around it allowed; anything else
    // shows the rule, and neither Save nor "Set on adapter" takes it.
    void addressField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored"); // -1: refused
        QTest::newRow("lowest") << "0" << 0;
        QTest::newRow("highest") << "30" << 30;
        QTest::newRow("blanks around") << " 7 " << 7;
        QTest::newRow("above the range") << "31" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("plus sign") << "+3" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("digits then letters") << "12abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("large") << "4294967296" << -1;
    }
    void addressField() {
        QFETCH(QString, text);
        QFETCH(int, stored);
        TestSupport::IsolatedSettings isolated;
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [](AppSettings& s) { s.m_nGpibId = 9; });
        SettingsDialog dialog(app);
        dialog.show();
        SetText(dialog, "m_editGpibId", text);
        auto* rule = Child<QLabel>(dialog, "m_labelAddressResult");
        QCOMPARE(Child<QPushButton>(dialog, "m_btnSave")->isEnabled(), stored >= 0);
        QCOMPARE(Child<QPushButton>(dialog, "m_btnSetAddress")->isEnabled(), stored >= 0);
        QCOMPARE(rule->isVisible(), stored < 0);
        if (stored < 0)
            QCOMPARE(rule->text(), QString("A GPIB address is a whole number from 0 to 30."));
        // Enter presses Save when it may.
        QTest::keyClick(Child<QLineEdit>(dialog, "m_editGpibId"), Qt::Key_Return);
        QCOMPARE(dialog.result(), stored >= 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(app.Settings().m_nGpibId, stored >= 0 ? stored : 9);
    }
};

QTEST_MAIN(TestSettingsChecks)
#include "test_settings_checks.moc"
