/*
 * Each item of this list is tied to its file by the path kept in kPathRole. Files are read on the
 * single thread of m_worker; a job posts its result back as a queued call, and it is those calls,
 * on the strip's own thread, that touch the items. An item may be deleted while its job runs, so a
 * result looks its item up by path on arrival and is dropped when there is none.
 */
#include "gui/capture_history.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {

// The images the strip lists from the dump folder.
const QStringList kImagePatterns = {"*.png", "*.gif",  "*.jpg", "*.jpeg", "*.bmp",
                                    "*.tif", "*.tiff", "*.pbm", "*.svg"};

// The next role, Qt::UserRole + 1, is taken too: it marks an item whose thumbnail has arrived.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFlashMs = 1500;

} // namespace

QImage ReadThumbnail(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // This is the size before any rotation by setAutoTransform, which does not matter as the box
    // is square. It is invalid when the format cannot tell it without decoding.
    const QSize size = reader.size();
    // Only larger images shrink: at side 96 a 640 by 480 picture is read as 96 by 72, while a 40
    // by 30 one stays as it is.
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Readers that cannot scale as they read (GIF, some TIFF) are scaled
    // here, by area averaging, so a thin stroke stays in sight.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

CaptureHistory::CaptureHistory(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("captureHistory"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setFixedHeight(kThumbnailSide + 3 * fontMetrics().height());
    // One thread runs the jobs in the order they were started, and at most one image is being
    // decoded at a time.
    m_worker.setMaxThreadCount(1);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit showRequested(item->data(kPathRole).toString());
    });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        emit showRequested(item->data(kPathRole).toString());
    });
}

CaptureHistory::~CaptureHistory() {
    // What the worker still posts to this strip would reach a dead object:
    // its queue is dropped and the job in hand awaited.
    m_worker.clear();
    m_worker.waitForDone();
}

QListWidgetItem* CaptureHistory::MakeItem(const QString& path) {
    auto* item = new QListWidgetItem(QFileInfo(path).fileName());
    item->setData(kPathRole, path);
    item->setToolTip(path);
    // The hint is the same for each item, 120 pixels wide at a side of 96, because
    // setUniformItemSizes lets the view measure one item and apply it to the rest.
    item->setSizeHint(QSize(kThumbnailSide + 24, kThumbnailSide + 2 * fontMetrics().height()));
    return item;
}

// Paths are compared as text, so a file must come in under one spelling; LoadFolder lists absolute
// paths.
QListWidgetItem* CaptureHistory::ItemOf(const QString& path) const {
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(kPathRole).toString() == path)
            return item(row);
    return nullptr;
}

void CaptureHistory::AddCapture(const QString& path) {
    // Deleting an item also takes it out of the list, and deleting null does nothing, so a new
    // path needs no test.
    delete ItemOf(path);
    QListWidgetItem* added = MakeItem(path);
    insertItem(0, added);
    scrollToItem(added);
    // The flash: the new thumbnail stands out for a moment.
    added->setBackground(palette().highlight());
    added->setForeground(palette().highlightedText());
    // The timer keeps the path, not the item, which may be deleted within the 1500 ms; with this
    // as its context it is cancelled if the strip goes first.
    QTimer::singleShot(kFlashMs, this, [this, flashed = path] {
        if (QListWidgetItem* shown = ItemOf(flashed)) {
            shown->setBackground(QBrush());
            shown->setForeground(QBrush());
        }
    });
    MakeThumbnail(path);
}

void CaptureHistory::LoadFolder(const QString& folder) {
    m_worker.start([this, folder] {
        QStringList paths;
        // QDir::Time sorts newest first, so the cut at kFolderImages drops the oldest; a shorter
        // list passes whole.
        const QFileInfoList files = QDir(folder).entryInfoList(
            kImagePatterns, QDir::Files | QDir::Readable, QDir::Time | QDir::IgnoreCase);
        for (const QFileInfo& file : files.mid(0, kFolderImages))
            paths << file.absoluteFilePath();
        QMetaObject::invokeMethod(
            this, [this, paths] { AddFolderImages(paths); }, Qt::QueuedConnection);
    });
}

void CaptureHistory::AddFolderImages(const QStringList& paths) {
    for (const QString& path : paths) {
        if (ItemOf(path))
            continue; // captured in this run already, and listed first
        addItem(MakeItem(path));
        MakeThumbnail(path);
    }
}

void CaptureHistory::MakeThumbnail(const QString& path) {
    m_worker.start([this, path] {
        const QImage thumbnail = ReadThumbnail(path, kThumbnailSide);
        QMetaObject::invokeMethod(
            this, [this, path, thumbnail] { SetThumbnail(path, thumbnail); }, Qt::QueuedConnection);
    });
}

void CaptureHistory::SetThumbnail(const QString& path, const QImage& thumbnail) {
    QListWidgetItem* shown = ItemOf(path);
    if (!shown)
        return; // trashed meanwhile
    // The mark is not set here, so HasThumbnail stays false for a file that cannot be read.
    if (thumbnail.isNull()) {
        shown->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
        return;
    }
    shown->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
    shown->setData(Qt::UserRole + 1, true);
}

bool CaptureHistory::HasThumbnail(const QString& path) const {
    const QListWidgetItem* shown = ItemOf(path);
    return shown && shown->data(Qt::UserRole + 1).toBool();
}

void CaptureHistory::WaitForThumbnails() {
    // A folder listing posts thumbnails of its own: wait until both rounds
    // have run.
    for (int round = 0; round < 2; ++round) {
        // The worker must finish first, so that its results are already posted when the events are
        // sent. Round one delivers the listing, which starts the thumbnail jobs; round two
        // delivers their images.
        m_worker.waitForDone();
        QCoreApplication::sendPostedEvents(this);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

QStringList CaptureHistory::Paths() const {
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        paths << item(row)->data(kPathRole).toString();
    return paths;
}

QStringList CaptureHistory::SelectedPaths() const {
    QStringList paths;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected())
            paths << item(row)->data(kPathRole).toString();
    return paths;
}

void CaptureHistory::TrashSelected() {
    QStringList failed;
    // selectedItems returns a list of its own, so deleting items inside the loop does not disturb
    // it.
    for (QListWidgetItem* selected : selectedItems()) {
        const QString path = selected->data(kPathRole).toString();
        if (QFile::moveToTrash(path) || !QFileInfo::exists(path))
            delete selected;
        else
            failed << path;
    }
    if (!failed.isEmpty())
        emit trashFailed(QStringLiteral("Could not move to the trash: ") + failed.join(", "));
}

void CaptureHistory::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && !selectedItems().isEmpty()) {
        TrashSelected();
        return;
    }
    QListWidget::keyPressEvent(event);
}

QStringList CaptureHistory::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// A thumbnail dragged out is its image file, for a file manager or a
// report's editor.
QMimeData* CaptureHistory::mimeData(const QList<QListWidgetItem*>& items) const {
    QList<QUrl> urls;
    for (const QListWidgetItem* dragged : items)
        urls << QUrl::fromLocalFile(dragged->data(kPathRole).toString());
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}
