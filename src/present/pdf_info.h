#pragma once

#include <QByteArray>
#include <string>
#include <utility>
#include <vector>

#include "present/picture_info.h"

// A PDF's document information: the entries a PDF reader lists for a file
// (pdfinfo, a viewer's Properties), each a key without its slash and its
// text, in order.
using PdfInfoEntries = std::vector<std::pair<std::string, std::string>>;

// The document information of a page titled title showing a picture that
// says info of itself: Title, Creator "Zorvik", Producer, CreationDate (the
// capture time when known), Subject (the instrument and where it was
// reached: "ADVANTEST,R3273 at GPIB address 12 on /dev/ttyUSB0") and, as
// in a PNG's text chunks, Source and Description.
PdfInfoEntries PdfInfoOf(const std::string& title, const PictureInfo& info);

// The PDF pdf with entries as its document information. Qt's PDF writer
// sets only the title and the creator and dates the file when it is
// written, so the entries are added as PDF editors amend a file: an
// incremental update appended after the writer's last byte (a new
// information dictionary, its cross-reference section and a trailer that
// points back to the writer's), the writer's bytes left as they are. A
// file whose trailer cannot be read is returned unchanged.
QByteArray WithPdfInfo(const QByteArray& pdf, const PdfInfoEntries& entries);
