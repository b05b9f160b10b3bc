#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutDialog;
}

// The build date and time as the About box shows them: "Sep 26 2013
// 18:48:58".
QString BuildTimeText();

// "About Zorvik": the program's name, version and build time, a legal
// notice, and "CrashMe", which ends the program through the fault handler.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // "CrashMe": an access violation, right here on the user-interface thread.
    void OnCrashMe();

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};
