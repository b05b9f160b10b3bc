#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/exception.h"
#include "core/screen_picture.h"

class CZorvikApp;

// Opening a file that holds no print-out in any language Zorvik reads: its
// text is "<path> holds no print-out Zorvik can read.".
class CNoPrintOutException : public CMessageException {
public:
    using CMessageException::CMessageException;
};

// The bytes of a file as File Open reads them: a raw print, or a saved dump
// without its count. Outside the classic picture a file in no printer
// language Zorvik reads is refused ("<path> holds no print-out Zorvik can
// read."); an empty file is not (File Open refuses it, conversion says it is
// empty). A file that cannot be read throws CMessageException with the
// standard text for the error.
std::vector<uint8_t> ReadPrintOut(const std::string& path, bool classic);

// The document of the single-document window. It holds no data of its own:
// its content is the application's document bytes (an opened file's, kept
// apart from a live capture, or the capture buffer; see
// CZorvikApp::ShowDocument), and its name is the picture's. A saved dump is
// those bytes with their count in front; opening a file shows its bytes,
// exactly as they are, decoded. The document is never marked changed, so
// nothing ever asks to save it.
//
// File errors are thrown as CMessageException with the standard text for
// the error; the capture buffer and the screen raster are then unchanged,
// and so is the document's name.
class CZorvikDoc {
public:
    explicit CZorvikDoc(CZorvikApp& app) : m_app(app) {}

    // File New: forgets the path, so the title is "Untitled", and starts
    // a new picture (a blank one; the classic picture stays). The capture
    // buffer stays as it is.
    bool OnNewDocument();

    // File Open, the recent-file list, or a file named on the command line.
    // Reads the whole file in one go and shows it (CZorvikApp::ShowDocument):
    // outside the classic picture the capture buffer is not touched, and an
    // empty file or one in no printer language Zorvik reads is refused
    // ("<path> holds no print-out Zorvik can read.") with the view as it was. In the classic
    // picture a file of length 0 leaves the capture buffer as it is, any
    // other replaces it. On success the document takes the path.
    void OnOpenDocument(const std::string& path);

    // File Save / Save As: writes the document bytes with their count in
    // front, through a temporary file that replaces path only when
    // complete, so a failed save never spoils a good file. On success the
    // document takes the path.
    void OnSaveDocument(const std::string& path);

    // The document's file while the window shows it: once a dump has begun
    // to arrive since it was opened or saved, the picture and the capture
    // buffer are the capture's and the document has no file (Save asks for
    // one, so the file is never overwritten with another print).
    std::string GetPathName() const;
    void SetPathName(const std::string& path);
    // The name of what the window shows: the document's file name; after a
    // capture, the image it was saved as, or "Captured <date> <time>"
    // before it is saved; else "Untitled".
    std::string GetTitle() const;
    bool IsModified() const { return false; }
    // The caption of the printed page: the title, or when the last dump
    // was captured (CaptureCaption) in place of "Untitled".
    std::string PictureCaption() const;

    CZorvikApp& App() const { return m_app; }

private:
    // A dump has begun since the document took its name (New, Open, Save).
    bool CapturedSince() const;

    CZorvikApp& m_app;
    // CapturesBegun() when the document took its name.
    uint32_t m_nCapturesAtName = 0;
};

// A file read as ReadPrintOut reads it and decoded whole into picture, its
// language recognised once; a file that holds no print-out is refused the
// same way, once decoded.
void DecodePrintOut(const std::string& path, bool classic, ScreenPicture& picture);
