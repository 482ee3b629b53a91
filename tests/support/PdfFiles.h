#pragma once

// Small PDFs made in the tests: pages, an XMP metadata stream and an information dictionary, with
// a right cross-reference table (or none, for Poppler to rebuild).

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace Lunovex::Test {

struct PdfParts
{
    int pages = 1;
    QByteArray xmp = {};  // the metadata stream's content; none when empty
    QByteArray info = {}; // the information dictionary's entries ("/Title (x) /Author (y)"); none when empty
    bool xref = true;
    bool locked = false; // encrypted with a user password no one knows
    QByteArray xmpFilter = {}; // the metadata stream's /Filter ("/FlateDecode"): xmp is given encoded
    bool loopingPages = false; // the page tree names itself among its kids
    QStringList pageTexts = {}; // the text on each page, from the first (lines split at '\n'); none past the list
};

// A text as a PDF string Poppler reads as Unicode: UTF-16BE with its byte-order mark, in hex.
inline QByteArray PdfText(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

inline QByteArray MakePdf(const PdfParts& parts)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        return offsets.size();
    };
    // Objects: 1 catalog, 2 page tree, then the pages, then the metadata and the dictionary.
    const int firstPage = 3;
    const int metadata = firstPage + parts.pages;
    // The text's objects come last: a font (Type 0, glyph numbers the characters' UTF-16 codes, a
    // ToUnicode map that says so) and each page's content stream.
    const bool text = !parts.pageTexts.isEmpty();
    const int textBase = metadata + (parts.xmp.isEmpty() ? 0 : 1) + (parts.info.isEmpty() ? 0 : 1) +
                         (parts.locked ? 1 : 0);
    const int font = textBase, cidFont = textBase + 1, descriptor = textBase + 2, toUnicode = textBase + 3;
    const auto contents = [&](int page) { return textBase + 4 + page; };
    QByteArray kids;
    for (int i = 0; i < parts.pages; ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R" +
           (parts.xmp.isEmpty() ? QByteArray() : " /Metadata " + QByteArray::number(metadata) + " 0 R") +
           " >>");
    if (parts.loopingPages) kids += "2 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(parts.pages) + " >>");
    for (int i = 0; i < parts.pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]" +
               (text ? " /Resources << /Font << /F1 " + QByteArray::number(font) + " 0 R >> >>" : QByteArray()) +
               (i < parts.pageTexts.size() ? " /Contents " + QByteArray::number(contents(i)) + " 0 R" : QByteArray()) +
               " >>");
    if (!parts.xmp.isEmpty())
        object("<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(parts.xmp.size()) +
               (parts.xmpFilter.isEmpty() ? QByteArray() : " /Filter " + parts.xmpFilter) + " >>\nstream\n" +
               parts.xmp + "\nendstream");
    int info = 0;
    if (!parts.info.isEmpty()) info = int(object("<< " + parts.info + " >>"));
    // The standard handler with keys that no empty password gives: the reader must ask for one.
    int encrypt = 0;
    if (parts.locked)
        encrypt = int(object("<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, '1') + "> /U <" +
                             QByteArray(64, '2') + "> /P -4 >>"));

    if (text) {
        object("<< /Type /Font /Subtype /Type0 /BaseFont /TestSans /Encoding /Identity-H /DescendantFonts [" +
               QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
        object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestSans /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
               QByteArray::number(descriptor) + " 0 R /DW 500 /CIDToGIDMap /Identity >>");
        object("<< /Type /FontDescriptor /FontName /TestSans /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
               "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
        QSet<char16_t> used;
        for (const QString& page : parts.pageTexts)
            for (QChar c : page)
                if (c != QLatin1Char('\n')) used.insert(c.unicode());
        QList<char16_t> codes(used.cbegin(), used.cend());
        std::sort(codes.begin(), codes.end());
        const auto hex = [](char16_t c) { return QByteArray::number(c, 16).rightJustified(4, '0').toUpper(); };
        QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
                          "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Test-UCS def "
                          "/CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        for (qsizetype from = 0; from < codes.size(); from += 100) {
            const qsizetype n = std::min<qsizetype>(100, codes.size() - from);
            cmap += QByteArray::number(n) + " beginbfchar\n";
            for (qsizetype i = from; i < from + n; ++i)
                cmap += "<" + hex(codes[i]) + "> <" + hex(codes[i]) + ">\n";
            cmap += "endbfchar\n";
        }
        cmap += "endcmap CMapName currentdict /CMap defineresource pop end end";
        object("<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream");
        for (const QString& page : parts.pageTexts) {
            QByteArray content = "BT /F1 12 Tf 14 TL 40 780 Td";
            for (const QString& line : page.split(QLatin1Char('\n'))) {
                QByteArray glyphs;
                for (QChar c : line)
                    glyphs += hex(c.unicode());
                content += " <" + glyphs + "> Tj T*";
            }
            content += " ET";
            object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
        }
    }

    const qsizetype xref = out.size();
    const QByteArray trailer = "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
                               " /Root 1 0 R" +
                               (info ? " /Info " + QByteArray::number(info) + " 0 R" : QByteArray()) +
                               (encrypt ? " /Encrypt " + QByteArray::number(encrypt) + " 0 R /ID [<" +
                                              QByteArray(32, '3') + "> <" + QByteArray(32, '3') + ">]"
                                        : QByteArray()) +
                               " >>\n";
    if (parts.xref) {
        out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += trailer + "startxref\n" + QByteArray::number(xref) + "\n";
    } else {
        out += trailer;
    }
    return out + "%%EOF\n";
}

// An XMP packet around RDF descriptions' content (the properties, with dc:, prism: and pdfx: bound).
inline QByteArray XmpPacket(const QByteArray& properties)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
           "  xmlns:prism=\"http://prismstandard.org/namespaces/basic/2.0/\"\n"
           "  xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">\n" +
           properties + "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

} // namespace Lunovex::Test
