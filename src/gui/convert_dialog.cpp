/*
 * Lets the user list dump files and converts them on a worker thread while the dialog stays
 * responsive. Start reads the widgets, builds the plan and hands it to the worker, which touches
 * no widget: it posts FileDone and finally AllDone to the dialog's own thread. The counters and
 * lists behind the report therefore need no lock, and the atomic m_cancelled is the one member
 * both sides use during a run.
 */
#include "gui/convert_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "core/batch_convert.h"
#include "core/zorvik_app.h"
#include "present/encoder_table.h"

namespace {

// The first extension of every encoder, without its dot: png, jpeg, ...
QStringList FormatChoices() {
    QStringList formats;
    // mid(1) drops the leading dot, so ".png" is offered as "png".
    for (const ImageEncoder& encoder : ImageEncoders())
        formats << QString::fromStdString(encoder.extensions.front()).mid(1);
    return formats;
}

// Why a file was passed over: its picture is there already.
constexpr const char* kPictureExists = "its picture exists";

} // namespace

ConvertDialog::ConvertDialog(CZorvikApp& app, QWidget* parent)
    : QDialog(parent), m_app(app), m_files(new QListWidget(this)), m_count(new QLabel(this)),
      m_replace(new QCheckBox("&Replace existing pictures", this)), m_folder(new QLineEdit(this)),
      m_format(new QComboBox(this)), m_progress(new QProgressBar(this)),
      m_report(new QPlainTextEdit(this)) {
    setWindowTitle("Convert Dumps");
    auto* addFiles = new QPushButton("Add Files…", this);
    auto* clear = new QPushButton("Clear", this);
    auto* browse = new QPushButton("Browse…", this);
    m_folder->setPlaceholderText("each file's own folder");
    // The placeholder fits whole at every scale and font.
    m_folder->setMinimumWidth(
        m_folder->fontMetrics().horizontalAdvance(m_folder->placeholderText()) +
        4 * m_folder->fontMetrics().averageCharWidth());
    m_count->setObjectName("fileCount");
    m_format->addItems(FormatChoices());
    m_report->setReadOnly(true);
    m_progress->setValue(0);
    auto* buttons = new QDialogButtonBox(this);
    m_convert = buttons->addButton("Convert", QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);

    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(addFiles);
    fileButtons->addWidget(clear);
    fileButtons->addStretch();
    auto* fileList = new QVBoxLayout;
    fileList->addWidget(m_files);
    fileList->addWidget(m_count);
    auto* fileRow = new QHBoxLayout;
    fileRow->addLayout(fileList);
    fileRow->addLayout(fileButtons);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow("Folder for the pictures", folderRow);
    form->addRow("Format", m_format);
    form->addRow(QString(), m_replace);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_report);
    layout->addWidget(buttons);

    connect(addFiles, &QPushButton::clicked, this, &ConvertDialog::OnAddFiles);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_files->clear();
        ShowCount();
    });
    connect(browse, &QPushButton::clicked, this, &ConvertDialog::OnBrowse);
    // The buttons' own clicked signals are used, not the box's accepted and rejected, so Convert
    // leaves the dialog open for the progress and the report, and Cancel can mean stop or close.
    connect(m_convert, &QPushButton::clicked, this, &ConvertDialog::Start);
    connect(m_cancel, &QPushButton::clicked, this, &ConvertDialog::OnCancel);
    ShowCount();
}

// The jthread's destructor joins, but its stop request is not passed to RunConversion, so the flag
// is what cuts the wait short. m_worker is declared last and so destroyed first, while m_cancelled
// and the other members the worker uses still exist. Calls still queued for the dialog are dropped
// with it.
ConvertDialog::~ConvertDialog() {
    m_cancelled = true;
}

void ConvertDialog::AddFiles(const QStringList& files) {
    // Grows along with the list, so a path given twice in one call is caught too. Paths are
    // compared as plain text: two spellings of the same file count as two.
    QStringList listed = Files();
    for (const QString& file : files) {
        if (listed.contains(file))
            continue;
        listed << file;
        // Passing m_files as the parent also appends the item. The whole path goes into UserRole,
        // where Files() finds it; the visible text is the bare name.
        auto* item = new QListWidgetItem(QFileInfo(file).fileName(), m_files);
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
    }
    ShowCount();
}

QStringList ConvertDialog::Files() const {
    QStringList files;
    for (int row = 0; row < m_files->count(); ++row)
        files << m_files->item(row)->data(Qt::UserRole).toString();
    return files;
}

void ConvertDialog::SetReplaceExisting(bool replace) {
    m_replace->setChecked(replace);
}

void ConvertDialog::ShowCount() {
    const int count = m_files->count();
    m_count->setText(count == 1 ? QString("1 file") : QString("%1 files").arg(count));
}

void ConvertDialog::SetFolder(const QString& folder) {
    m_folder->setText(folder);
}

void ConvertDialog::SetFormat(const QString& extension) {
    m_format->setCurrentText(extension);
}

QString ConvertDialog::Report() const {
    return m_report->toPlainText();
}

void ConvertDialog::OnAddFiles() {
    AddFiles(QFileDialog::getOpenFileNames(this, "Dump files to convert", QString(),
                                           "Dump files (*.pcl *.prn *.dmp *.bin);;All files (*)"));
}

void ConvertDialog::OnBrowse() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, "Folder for the pictures", m_folder->text());
    // An empty answer means the user cancelled, and the folder entered before stays.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

// While converting, Cancel stops starting new files; otherwise it closes.
void ConvertDialog::OnCancel() {
    // Only raises the flag; the dialog stays open until AllDone has run and cleared m_running.
    if (m_running)
        m_cancelled = true;
    else
        reject();
}

void ConvertDialog::Start() {
    if (m_running || m_files->count() == 0)
        return;
    // Widgets and application settings are read here, on the dialog's thread, before the worker
    // starts.
    ConvertOptions options;
    options.folder = m_folder->text().trimmed().toStdString();
    options.format = m_format->currentText().toStdString();
    options.picture = m_app.Settings();
    std::vector<std::string> inputs;
    const QStringList files = Files();
    inputs.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files)
        inputs.push_back(file.toStdString());
    std::vector<ConvertItem> plan = PlanConversion(inputs, options);
    // An existing picture is kept unless the user agreed to replace it.
    if (!m_replace->isChecked())
        for (ConvertItem& item : plan)
            if (!item.Failed() && QFileInfo::exists(QString::fromStdString(item.output))) {
                // This text doubles as a marker: FileDone compares against it to tell a skipped
                // file from a failed one. Items that failed in planning are left out above, so
                // they keep their own error.
                item.error = kPictureExists;
                item.done = true;
            }

    m_running = true;
    m_cancelled = false;
    m_converted = 0;
    m_failures.clear();
    m_skipped.clear();
    m_report->clear();
    m_cancel->setText("Cancel");
    // The maximum set here is also the total that AllDone reports.
    m_progress->setRange(0, static_cast<int>(plan.size()));
    m_progress->setValue(0);
    m_convert->setEnabled(false);
    // At least one worker, whatever the thread count says.
    const int workers = std::max(1, QThread::idealThreadCount());
    // The plan is moved in and the options are copied, since both must outlive Start. The lambda
    // is mutable so that the plan can be changed during the run.
    m_worker = std::jthread([this, plan = std::move(plan), options, workers]() mutable {
        RunConversion(
            plan, options, workers,
            [this](const ConvertItem& item) {
                // This callback may run off the dialog's thread, hence the queued call. The item
                // is captured by value because it is read later, when the event loop gets to it.
                QMetaObject::invokeMethod(
                    this, [this, item] { FileDone(item); }, Qt::QueuedConnection);
            },
            &m_cancelled);
        // Posted once RunConversion has returned, so it is handled after the FileDone calls
        // already queued.
        QMetaObject::invokeMethod(
            this, [this] { AllDone(); }, Qt::QueuedConnection);
    });
}

void ConvertDialog::FileDone(const ConvertItem& item) {
    m_progress->setValue(m_progress->value() + 1);
    // Tested before Failed(), so a file whose picture exists is listed as skipped and not as a
    // failure.
    if (item.error == kPictureExists)
        m_skipped << QString::fromStdString(item.input);
    else if (item.Failed())
        m_failures << QString::fromStdString(item.input + ": " + item.error);
    else
        ++m_converted;
}

void ConvertDialog::AllDone() {
    // Posting this call was the worker's last step, so the join hardly waits. It leaves m_worker
    // free for another Start.
    m_worker.join();
    m_running = false;
    m_convert->setEnabled(true);
    // With five files, one failed and one skipped, this gives "Converted 3 of 5." followed by both
    // lists.
    QString text = QString("Converted %1 of %2.").arg(m_converted).arg(m_progress->maximum());
    if (!m_failures.isEmpty())
        text += QString(" Not converted:\n") + m_failures.join('\n');
    if (!m_skipped.isEmpty())
        text += QString("\nSkipped, their pictures exist (tick \"Replace existing pictures\" to "
                        "replace them):\n") +
                m_skipped.join('\n');
    m_report->setPlainText(text);
    // Nothing runs any more: the button closes the dialog.
    m_cancel->setText("Close");
    // Emitted last, when m_running is false and the report is complete, so a receiver can read
    // Report() or call Start() again.
    emit finished();
}
