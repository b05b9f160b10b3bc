#pragma once

#include <QDialog>
#include <memory>

class CZorvikApp;
class QLineEdit;
namespace Ui {
class ZorvikSettings;
}

// "Settings": the port, the instrument's GPIB address and the dump name
// pattern. Filled from the application when it opens; Save puts the three
// values into the application and writes them to the settings store at
// once; Cancel changes nothing.
class ZorvikSettings : public QDialog {
    Q_OBJECT
public:
    explicit ZorvikSettings(CZorvikApp& app, QWidget* parent = nullptr);
    ~ZorvikSettings() override;

    void OnSave();

private:
    std::unique_ptr<Ui::ZorvikSettings> m_ui;
    CZorvikApp& m_app;
};
