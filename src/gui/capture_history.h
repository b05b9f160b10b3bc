#pragma once

#include <QListWidget>
#include <QThreadPool>

class QImage;

// The strip of thumbnails below the picture: this run's captures, newest
// first, then the newest images of the dump folder as they were at start.
// Thumbnails (and the folder's listing) are made on a worker thread of the
// strip's own, so the window never waits for them. Clicking a thumbnail
// asks to show its image; Delete moves the selected images to the desktop's
// trash; two selected can be compared; a thumbnail dragged out is its image
// file.
class CaptureHistory : public QListWidget {
    Q_OBJECT
public:
    // The most images of the dump folder the strip lists at start.
    static constexpr int kFolderImages = 50;
    // The largest side of a thumbnail, in logical pixels.
    static constexpr int kThumbnailSide = 96;

    explicit CaptureHistory(QWidget* parent = nullptr);
    ~CaptureHistory() override;

    // A capture saved under path: put first (an older entry of the same
    // file is dropped) and flashed for a moment.
    void AddCapture(const QString& path);
    // Lists the newest kFolderImages images of folder after what the strip
    // holds, read on the worker; a folder that does not exist lists none.
    void LoadFolder(const QString& folder);

    // The images listed, in the strip's order, and the selected ones.
    QStringList Paths() const;
    QStringList SelectedPaths() const;
    // Whether the item of path shows its thumbnail yet.
    bool HasThumbnail(const QString& path) const;
    // Waits until the worker has nothing left to do, and delivers what it
    // made (for tests and for start-up's benchmark).
    void WaitForThumbnails();

    // Moves the selected images to the trash and drops them from the strip;
    // what could not be moved stays, and is named in the signal.
    void TrashSelected();

signals:
    void showRequested(const QString& path);
    void trashFailed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

private:
    QListWidgetItem* MakeItem(const QString& path);
    void AddFolderImages(const QStringList& paths);
    void MakeThumbnail(const QString& path);
    void SetThumbnail(const QString& path, const QImage& thumbnail);
    QListWidgetItem* ItemOf(const QString& path) const;

    QThreadPool m_worker;
};

// The thumbnail of an image file: no larger than side each way, its aspect
// kept; null when the file cannot be read as an image.
QImage ReadThumbnail(const QString& path, int side);
