#include "core/zorvik_doc.h"

#include <filesystem>

#include "capture/hpgl_parser.h"
#include "capture/languages.h"
#include "core/zorvik_app.h"
#include "present/dump_document.h"
#include "present/print_decoder.h"

namespace {

// The bytes hold a print-out in a language Zorvik reads. Text in capitals
// can pass for HP-GL instructions, so a "plot" must draw something.
bool HoldsPrintOut(std::span<const uint8_t> bytes) {
    const std::optional<RecognisedLanguage> found = RecogniseLanguage(bytes);
    if (!found)
        return false;
    if (found->language->picture != PrinterLanguage::Picture::Plot)
        return true;
    return ParseHpgl(bytes.subspan(found->start)).HasDrawn();
}

} // namespace

bool CZorvikDoc::OnNewDocument() {
    m_strPathName.clear();
    m_app.StartNewPicture();
    return true;
}

void CZorvikDoc::OnOpenDocument(const std::string& path) {
    std::vector<uint8_t> bytes = ReadDumpDocument(path);
    if (!bytes.empty() && !m_app.Settings().m_bClassicPicture && !HoldsPrintOut(bytes))
        throw CNoPrintOutException(path + " " + kNoPrintOut);
    m_app.StartNewPicture();
    if (!bytes.empty()) {
        m_app.m_Capture.swap(bytes);
        m_app.DecodeCapture(CZorvikApp::CaptureEnd::Whole);
    }
    m_strPathName = path;
}

void CZorvikDoc::OnSaveDocument(const std::string& path) {
    WriteDumpDocument(path, m_app.m_Capture);
    m_strPathName = path;
}

std::string CZorvikDoc::GetTitle() const {
    if (m_strPathName.empty())
        return kUntitledTitle;
    const std::string name = std::filesystem::path(m_strPathName).filename().string();
    return name.empty() ? m_strPathName : name;
}

std::string CZorvikDoc::PictureCaption() const {
    return m_strPathName.empty() ? m_app.CaptureCaption() : GetTitle();
}
