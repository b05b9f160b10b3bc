#pragma once

#include <QDialog>
#include <memory>

class CZorvikApp;
class QLineEdit;
namespace Ui {
class ZorvikSettings;
}

// "Settings": the port, the instrument's GPIB address, the dump name
// pattern and the picture's settings (the classic picture, one printer dot
// per pixel). Filled from the application when it opens; Save puts the
// values into the application and writes them to the settings store at
// once; Cancel changes nothing.
class ZorvikSettings : public QDialog {
    Q_OBJECT
public:
    explicit ZorvikSettings(CZorvikApp& app, QWidget* parent = nullptr);
    ~ZorvikSettings() override;

    void OnSave();

private:
    void SavePictureSettings();

    std::unique_ptr<Ui::ZorvikSettings> m_ui;
    CZorvikApp& m_app;
};
