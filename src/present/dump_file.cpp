/*
 * Loads a whole file into the application's capture buffer and decodes it, touching the buffer
 * only after the read has succeeded and brought at least one byte.
 */
#include "present/dump_file.h"

#include <QFile>

#include "app/exception.h"
#include "app/zorvik_app.h"

void LoadDumpFile(CZorvikApp& app, const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw CMessageException(path + "\nCannot find this file.\nPlease verify that the correct "
                                       "path and file name are given.");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CMessageException("Failed to open document.");
    if (bytes.isEmpty())
        return;
    app.m_Capture.assign(bytes.begin(), bytes.end());
    // The call is given no bytes, so m_Capture must be filled first.
    app.DecodeCapture();
}
