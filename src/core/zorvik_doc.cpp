#include "core/zorvik_doc.h"

#include <filesystem>

#include "core/zorvik_app.h"
#include "present/dump_document.h"

bool CZorvikDoc::OnNewDocument() {
    m_strPathName.clear();
    m_app.StartNewPicture();
    return true;
}

void CZorvikDoc::OnOpenDocument(const std::string& path) {
    std::vector<uint8_t> bytes = ReadDumpDocument(path);
    m_app.StartNewPicture();
    if (!bytes.empty()) {
        m_app.m_Capture.swap(bytes);
        m_app.DecodeCapture();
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
