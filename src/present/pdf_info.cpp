/*
 * Turns a picture's title, time and origin into document information and appends it to a finished
 * PDF. PdfInfoOf gathers the key and text pairs; WithPdfInfo reads the last trailer, then adds one
 * object, a cross-reference section for it and a new trailer. The new offsets are taken from the
 * length of the growing buffer just before the part they point to, so the parts must be appended
 * in this order.
 */
#include "present/pdf_info.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <algorithm>

namespace {

// A text as a PDF string: printable ASCII as a literal string with its
// parentheses and backslashes escaped, anything else as UTF-16 with its
// byte order mark in hex, as PDF asks for text beyond its own encoding.
QByteArray PdfString(const std::string& text) {
    // A line feed fails this test, so a text of several lines goes out in hex; an empty text
    // passes and becomes "()".
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (plain) {
        QByteArray literal = "(";
        for (const char c : text) {
            if (c == '(' || c == ')' || c == '\\')
                literal += '\\';
            literal += c;
        }
        return literal + ')';
    }
    QByteArray utf16 = "\xFE\xFF";
    // Each UTF-16 unit goes out high byte first: é gives <FEFF00E9>, and a character beyond U+FFFF
    // takes two units.
    for (const QChar qchar : QString::fromStdString(text)) {
        const char16_t unit = qchar.unicode();
        utf16 += static_cast<char>(unit >> 8);
        utf16 += static_cast<char>(unit & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// "D:20261215140309+01'00'": local time as a PDF date.
std::string PdfDate(std::chrono::system_clock::time_point when) {
    // From the ISO form, "2026-12-15T14:03:09+01:00".
    const std::string iso = IsoTime(when);
    std::string date = "D:";
    // The first 19 characters hold date and time, so keeping the digits leaves 20261215140309; the
    // offset's hours start at 19 and its minutes at 23, past the colon.
    for (std::size_t i = 0; i < 19 && i < iso.size(); ++i)
        if (iso[i] >= '0' && iso[i] <= '9')
            date += iso[i];
    if (iso.size() >= 25)
        date += iso.substr(19, 3) + "'" + iso.substr(23, 2) + "'";
    return date;
}

// The last match of pattern's first group in text, or empty.
QByteArray LastMatch(const QByteArray& text, const char* pattern) {
    QRegularExpressionMatchIterator matches =
        QRegularExpression(QString::fromLatin1(pattern)).globalMatch(QString::fromLatin1(text));
    QByteArray found;
    while (matches.hasNext())
        found = matches.next().captured(1).toLatin1();
    return found;
}

} // namespace

PdfInfoEntries PdfInfoOf(const std::string& title, const PictureInfo& info) {
    PdfInfoEntries entries{
        {"Title", title}, {"Creator", "Zorvik"}, {"Producer", std::string("Qt ") + qVersion()}};
    if (info.captured)
        entries.emplace_back("CreationDate", PdfDate(*info.captured));
    std::string source, description;
    // These texts come through PictureTextEntries, so their control characters other than line
    // feeds are already spaces. The creation time it also returns is passed over, as PDF has its
    // own date form above.
    for (const auto& [key, text] : PictureTextEntries(info)) {
        if (key == "Source")
            source = text;
        else if (key == "Description")
            description = text;
    }
    const std::string subject =
        description.empty() ? source
                            : (source.empty() ? description : description + " at " + source);
    if (!subject.empty())
        entries.emplace_back("Subject", subject);
    if (!source.empty())
        entries.emplace_back("Source", source);
    if (!description.empty())
        entries.emplace_back("Description", description);
    return entries;
}

QByteArray WithPdfInfo(const QByteArray& pdf, const PdfInfoEntries& entries) {
    // The writer's trailer: how many objects there are, the catalogue, the
    // file's identifier and where its cross-reference section starts.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (trailerAt < 0)
        return pdf;
    const QByteArray trailer = pdf.mid(trailerAt);
    const QByteArray size = LastMatch(trailer, R"(/Size\s+(\d+))");
    const QByteArray root = LastMatch(trailer, R"(/Root\s+(\d+\s+\d+\s+R))");
    const QByteArray previous = LastMatch(trailer, R"(startxref\s+(\d+))");
    const QByteArray id = LastMatch(trailer, R"((/ID\s*\[[^\]]*\]))");
    if (size.isEmpty() || root.isEmpty() || previous.isEmpty())
        return pdf;
    // /Size is one more than the highest object number in use, so it serves as the new object's
    // number.
    const int object = size.toInt();

    QByteArray amended = pdf;
    if (!amended.endsWith('\n'))
        amended += '\n';
    const qsizetype objectAt = amended.size();
    amended += QByteArray::number(object) + " 0 obj\n<<";
    for (const auto& [key, text] : entries)
        amended += "\n/" + QByteArray::fromStdString(key) + ' ' + PdfString(text);
    amended += "\n>>\nendobj\n";
    const qsizetype xrefAt = amended.size();
    // A cross-reference entry must be exactly 20 bytes, hence the ten-digit offset and the space
    // before the line feed.
    amended += "xref\n" + QByteArray::number(object) + " 1\n" +
               QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev leads readers back to the earlier section, where the writer's own objects are still
    // found.
    amended += "trailer\n<< /Size " + QByteArray::number(object + 1) + " /Root " + root +
               " /Info " + QByteArray::number(object) + " 0 R /Prev " + previous +
               (id.isEmpty() ? QByteArray() : ' ' + id) + " >>\n";
    amended += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return amended;
}
