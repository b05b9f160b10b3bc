/*
 * Opens, saves and names the print shown in the window, refusing files that hold no print-out. An
 * opened file is read and checked before the application shows it, and the document takes the path
 * last. SetPathName stores the path in the picture together with the current capture count; the
 * getters compare counts to tell whether a capture has since replaced the file.
 */
#include "core/zorvik_doc.h"

#include <filesystem>

#include "capture/hpgl_parser.h"
#include "capture/languages.h"
#include "core/zorvik_app.h"
#include "present/dump_document.h"
#include "present/print_decoder.h"

namespace {

// A print in the language (null: none Zorvik reads) holds a print-out.
// Text in capitals can pass for HP-GL instructions, so a plot must draw
// something.
bool HoldsPrintOut(const PrinterLanguage* language, const Plot* plot) {
    if (!language)
        return false;
    // A plot language with a null plot counts as no print-out; other languages pass without
    // looking at plot.
    return language->picture != PrinterLanguage::Picture::Plot || (plot && plot->HasDrawn());
}

bool HoldsPrintOut(std::span<const uint8_t> bytes) {
    const std::optional<RecognisedLanguage> found = RecogniseLanguage(bytes);
    if (!found || found->language->picture != PrinterLanguage::Picture::Plot)
        return HoldsPrintOut(found ? found->language : nullptr, nullptr);
    const Plot plot = ParseHpgl(bytes.subspan(found->start));
    return HoldsPrintOut(found->language, &plot);
}

// The file name without its folder.
std::string FileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // A path ending in a slash, such as "prints/", has an empty last part, so the whole path is
    // returned.
    return name.empty() ? path : name;
}

} // namespace

std::vector<uint8_t> ReadPrintOut(const std::string& path, bool classic) {
    std::vector<uint8_t> bytes = ReadDumpDocument(path);
    if (!bytes.empty() && !classic && !HoldsPrintOut(bytes))
        throw CNoPrintOutException(path + " " + kNoPrintOut);
    return bytes;
}

bool CZorvikDoc::OnNewDocument() {
    SetPathName({});
    m_app.ShowNoDocument();
    return true;
}

void CZorvikDoc::OnOpenDocument(const std::string& path) {
    const bool classic = m_app.Settings().m_bClassicPicture;
    std::vector<uint8_t> bytes = ReadPrintOut(path, classic);
    // An empty file shows nothing: the view keeps what it showed.
    if (bytes.empty() && !classic)
        throw CNoPrintOutException(path + " " + kNoPrintOut);
    // A throw up to here leaves the old name in place, since the path is set only afterwards. The
    // move gives bytes away, so they must not be read again below.
    m_app.ShowDocument(std::move(bytes));
    SetPathName(path);
}

void CZorvikDoc::OnSaveDocument(const std::string& path) {
    WriteDumpDocument(path, m_app.DocumentBytes());
    SetPathName(path);
}

void CZorvikDoc::SetPathName(const std::string& path) {
    m_app.Picture().SetDocumentPath(path);
    m_nCapturesAtName = m_app.CapturesBegun();
}

bool CZorvikDoc::CapturedSince() const {
    // If the name was taken at count 3 and a dump makes it 4, this stays true until SetPathName
    // runs again.
    return m_nCapturesAtName != m_app.CapturesBegun();
}

std::string CZorvikDoc::GetPathName() const {
    return CapturedSince() ? std::string() : m_app.Picture().DocumentPath();
}

std::string CZorvikDoc::GetTitle() const {
    if (CapturedSince()) {
        const std::string& saved = m_app.SavedImage();
        return saved.empty() ? m_app.CaptureCaption() : FileName(saved);
    }
    return m_app.Picture().Title();
}

std::string CZorvikDoc::PictureCaption() const {
    return CapturedSince() ? GetTitle() : m_app.Picture().Caption();
}

void DecodePrintOut(const std::string& path, bool classic, ScreenPicture& picture) {
    const std::vector<uint8_t> bytes = ReadDumpDocument(path);
    // Empty input leaves picture untouched and does not throw, even outside classic.
    if (bytes.empty())
        return;
    picture.Decode(bytes, CaptureEnd::Whole, classic);
    const std::optional<Plot>& plot = picture.CapturedPlot();
    // The plot from the decoding is reused, so nothing is parsed twice, but on a throw picture has
    // already been decoded into.
    if (!classic && !HoldsPrintOut(picture.Language(), plot ? &*plot : nullptr))
        throw CNoPrintOutException(path + " " + kNoPrintOut);
}
