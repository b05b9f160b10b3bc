#pragma once

#include <QDialog>
#include <atomic>
#include <thread>

class CZorvikApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
struct ConvertItem;

// File > "Convert Dumps…": picks dump files and a folder and converts each
// file to a picture on its own, as zorvik-cli convert does, with the
// application's picture settings. The list shows the files' names (the
// whole path in a tooltip) and their count. A picture that exists already
// is replaced only when "Replace existing pictures" is ticked; otherwise
// its file is skipped and listed. A progress bar counts the files; Cancel
// stops starting new ones; at the end the failures are listed and Cancel
// becomes Close.
class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConvertDialog(CZorvikApp& app, QWidget* parent = nullptr);
    ~ConvertDialog() override;

    // Adds files to the list (the Add Files button asks for them); a file
    // listed already is not listed again.
    void AddFiles(const QStringList& files);
    // The listed files' whole paths, in the list's order.
    QStringList Files() const;
    void SetReplaceExisting(bool replace);
    void SetFolder(const QString& folder);
    void SetFormat(const QString& extension);
    // Starts converting the listed files.
    void Start();
    bool IsRunning() const { return m_running; }
    // What the report area says.
    QString Report() const;

signals:
    // Every file is done, or the rest were cancelled.
    void finished();

private:
    void OnAddFiles();
    void OnBrowse();
    void OnCancel();
    void FileDone(const ConvertItem& item);
    void AllDone();
    void ShowCount();

    CZorvikApp& m_app;
    QListWidget* m_files;
    QLabel* m_count;
    QCheckBox* m_replace;
    QLineEdit* m_folder;
    QComboBox* m_format;
    QProgressBar* m_progress;
    QPlainTextEdit* m_report;
    QPushButton* m_convert;
    QPushButton* m_cancel;
    bool m_running = false;
    int m_converted = 0;
    QStringList m_failures;
    QStringList m_skipped;
    std::atomic<bool> m_cancelled{false};
    // The conversion runs here; joined (after a cancel) before the dialog
    // goes.
    std::jthread m_worker;
};
