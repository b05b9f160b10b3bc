#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class CZorvikApp;
class QWidget;

// The file dialogs for pictures and print-outs, with a named filter for each
// kind of file.

// Save Image as's filters: one for each format of the encoder table, in its
// order, named ("PNG image (*.png)", "JPEG image (*.jpeg *.jpg *.jpe
// *.jfif)", "PDF page (*.pdf)").
QStringList ImageFileFilters();

// The folder the next dump goes to (the pattern's, its fields filled in as
// for a dump now).
QString NextDumpFolder(const CZorvikApp& app);

// The name Save Image as proposes for the picture called title (the
// document's or the capture's name): in the dump folder, with the dump
// pattern's image extension (else .png) in place of its own.
QString ProposedImageName(const CZorvikApp& app, const std::string& title);

// Asks where to save a picture. The dialog proposes `proposed` (a path),
// with the filter of its extension chosen; a name typed without an
// extension takes the chosen filter's first one. Empty when cancelled.
std::optional<QString> AskImageFileName(QWidget* parent, const QString& proposed);

// File > Open's filters: "Print-outs and plots" (every extension of the
// files Zorvik reads) first, then "All Files".
QStringList PrintOutFileFilters();

// Asks for a dump file to open; empty when cancelled.
std::optional<QString> AskPrintOutFileName(QWidget* parent);
