/*
 * Checks the file-type sniffing functions against files written into a fresh test folder,
 * comparing each verdict with an expected type string. Data-driven rows build byte contents with
 * the local helpers and write each under a name. They then check 打开文件判断文件类型, LookAtBody,
 * LookAtFile, PdfLooksWhole and IsSignInPage against the expected columns. initTestCase must run
 * first, because every write lands under dir. Missing, folder, empty and permission-stripped paths
 * check that input which cannot be read gives an empty type, and read false rather than a guess.
 */
#include "support/TestEnvironment.h"
#include "util/FileTypeSniff.h"

#include <QDir>
#include <QFile>

using namespace Lunovex;

namespace {

// Builds a byte array from integer literals, so rows can list bytes above 0x7F without escape
// strings; each int is narrowed to char, keeping only its low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Grows head to exactly size bytes with fill; a head already at or past size comes back unchanged,
// never cut. For example, padded("GIF89a", 100) gives the 6 header bytes followed by 94 'z'.
QByteArray padded(QByteArray head, int size, char fill = 'z')
{
    if (head.size() < size) head.append(QByteArray(size - head.size(), fill));
    return head;
}

// An OLE2 compound file whose first sector record starts at byte 512.
QByteArray ole2(const QByteArray& atOffset512)
{
    // The eight signature bytes are padded with NULs to 512, so whatever is appended lands exactly
    // at offset 512.
    QByteArray file = padded(bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), 512, '\0');
    // The whole file is then padded to 2048 bytes; a record longer than 1536 bytes makes it
    // longer, since padded never truncates.
    return padded(file + atOffset512, 2048, '\0');
}

// Shared start of the zip rows; each row appends four more header bytes, and the docx rows also
// append an entry name.
const QByteArray kZipLocal = bytes({0x50, 0x4B, 0x03, 0x04, 0x14, 0x00});

} // namespace

class FileTypeSniffTest : public QObject
{
    Q_OBJECT

    QString dir;

    // Writes content under dir and passes on the path Test::writeFile returns, which the checks
    // hand straight to the sniffers.
    QString write(const QString& name, const QByteArray& content)
    {
        return Test::writeFile(dir + QLatin1Char('/') + name, content);
    }

private slots:
    // The folder returned here becomes dir, the parent of every written file and the base of the
    // missing paths used later.
    void initTestCase() { dir = Test::freshFolder(QStringLiteral("sniff")); }

    void types_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");

        const QByteArray login = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Sign in</title></head>"
                                 "<body><form>user</form></body></html>";
        QTest::newRow("pdf") << "paper.pdf" << padded("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 4000) << "pdf";
        QTest::newRow("pdf after a line end") << "crlf.pdf" << padded("\r\n%PDF-1.4\n", 4000) << "pdf";
        QTest::newRow("login page saved as .pdf") << "login.pdf" << login << "htm";
        // The same page padded with spaces to 250 KiB; the row expects no type at this size.
        QTest::newRow("HTML of 250 KB is too large") << "big.htm" << padded(login, 250 * 1024, ' ') << "";
        QTest::newRow("capital HTML> with BODY")
            << "caps.htm" << QByteArray("<HTML>\n<BODY>hello</BODY></HTML>") << "htm";
        // The "<html" text alone, with no title, head or body tag, is expected to give no type.
        QTest::newRow("<html without title head or body")
            << "bare.txt" << QByteArray("see <html lang=x> here, nothing more") << "";
        QTest::newRow("Word 97-2003") << "a.doc" << ole2(bytes({0xEC, 0xA5, 0xC1, 0x00})) << "doc";
        QTest::newRow("Excel 97-2003") << "a.xls" << ole2(bytes({0x09, 0x08, 0x10, 0x00})) << "xls";
        QTest::newRow("PowerPoint 97-2003") << "a.ppt" << ole2(bytes({0x00, 0x00, 0x00, 0xF0})) << "ppt";
        // The signature is followed by a record that matches none of the three rows above, so no
        // type is expected.
        QTest::newRow("OLE2 but no Office file") << "a.msi" << ole2(bytes({0x01, 0x02, 0x03, 0x04})) << "";
        // Only the 8 signature bytes, NUL-padded to 300, so nothing stands at offset 512.
        QTest::newRow("OLE2 shorter than 515 bytes")
            << "short.doc" << padded(ole2({}).left(8), 300, '\0') << "";
        QTest::newRow("docx") << "a.docx"
                              << padded(kZipLocal + bytes({0x06, 0x00, 0x08, 0x00}) + "[Content_Types].xml",
                                        900)
                              << "docx";
        // A different entry name after the same header bytes still expects docx; the plain zip row
        // differs in the two bytes right after kZipLocal.
        QTest::newRow("pptx reads as docx")
            << "a.pptx" << padded(kZipLocal + bytes({0x06, 0x00, 0x08, 0x00}) + "ppt/slides", 900) << "docx";
        QTest::newRow("plain zip") << "a.zip" << padded(kZipLocal + bytes({0x00, 0x00, 0x08, 0x00}), 900)
                                   << "zip";
        // 4000 bytes of frame data followed by a 128-byte trailer starting with TAG, making a
        // 4128-byte file.
        QTest::newRow("mp3 with ID3v1 tag only")
            << "a.mp3" << padded(bytes({0xFF, 0xFB, 0x90, 0x44}), 4000, '\x11') + padded("TAGtitle", 128, ' ')
            << "mp3";
        QTest::newRow("mp3 with ID3v2.3") << "b.mp3" << padded(bytes({0x49, 0x44, 0x33, 0x03}), 600) << "mp3";
        QTest::newRow("JPEG JFIF")
            << "a.jpg" << padded(bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46}), 800)
            << "jpg";
        QTest::newRow("JPEG Exif big-endian") << "b.jpg"
                                              << padded(bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 0x45, 0x78,
                                                               0x69, 0x66, 0, 0, 0x4D, 0x4D, 0x00, 0x2A}),
                                                        800)
                                              << "jpg";
        // Differs from the row above only in its last four bytes, and expects an empty type.
        QTest::newRow("JPEG Exif little-endian")
            << "c.jpg"
            << padded(bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 0x45, 0x78, 0x69, 0x66, 0, 0, 0x49, 0x49,
                             0x2A, 0x00}),
                      800)
            << "";
        QTest::newRow("PNG") << "a.png"
                             << padded(bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), 100) << "png";
        QTest::newRow("GIF89a") << "a.gif" << padded("GIF89a", 100) << "gif";
        QTest::newRow("RTF") << "a.rtf" << padded("{\\rtf1\\ansi", 100) << "rtf";
        QTest::newRow("exe") << "a.exe" << padded("MZ\x90", 100) << "exe";
        QTest::newRow("caj") << "a.caj" << padded(bytes({0xC8, 0, 0, 0}), 100) << "caj";
        // Nine keys under [TARGET]; the next row drops only doctype and expects no type.
        QTest::newRow("caa keys")
            << "a.caa" << QByteArray("[TARGET]\nA1=1\nA2=2\nB1=3\nB2=4\nC1=5\nC2=6\nD1=7\nD2=8\ndoctype=9\n")
            << "caa";
        QTest::newRow("caa with a key missing")
            << "b.caa" << QByteArray("[TARGET]\nA1=1\nA2=2\nB1=3\nB2=4\nC1=5\nC2=6\nD1=7\nD2=8\n") << "";
        // Five bytes with no known start give an empty type, while the next row shows five bytes
        // are enough when they are the PDF marker.
        QTest::newRow("five bytes") << "hello.txt" << QByteArray("hello") << "";
        QTest::newRow("five bytes of PDF") << "tiny.pdf" << QByteArray("%PDF-") << "pdf";
        QTest::newRow("one byte") << "one.bin" << QByteArray("M") << "";
        QTest::newRow("empty") << "empty.pdf" << QByteArray() << "";
        // The big-endian Exif row cut before its last two bytes, expecting no type.
        QTest::newRow("Exif header cut at 14 bytes")
            << "cut.jpg"
            << bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 0x45, 0x78, 0x69, 0x66, 0, 0, 0x4D, 0x4D}) << "";
    }
    void types()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        // Each row writes its own file name, so one row's file never feeds another row's check.
        QCOMPARE(打开文件判断文件类型(write(name, content)), type);
    }

    // The look at a body's ends, as the verdict on a fetched file takes it: a PDF may have bytes
    // before its header (within its first 1,024) and after its end; a PDF cut short is told by its
    // tail, not by where its marker stands.
    void bodyLook_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pdfStart");
        QTest::addColumn<bool>("cutShort");
        // A PDF's objects, as a reader would need them, and a marker at its end.
        QByteArray objects;
        // Sixty objects of about 132 bytes each, near 7.9 KB in all, so cutting pdf in half leaves
        // its end marker far from either end.
        for (int i = 1; i <= 60; ++i)
            objects +=
                QByteArray::number(i) + " 0 obj\n<< /Filler (" + QByteArray(100, 'x') + ") >>\nendobj\n";
        const QByteArray pdf = "%PDF-1.7\n" + objects + "xref\ntrailer\n<< >>\nstartxref\n9\n%%EOF\n";
        // Holds a first end marker after only 500 bytes of objects, then the full objects and a
        // second marker. Cut at three quarters, the early marker stays inside but the final tail
        // is lost, which the rows expect to read as cut short.
        const QByteArray linearized =
            "%PDF-1.7\n" + objects.left(500) + "startxref\n9\n%%EOF\n" + objects + "startxref\n9\n%%EOF\n";
        const QByteArray html = "<html><head><title>Sign in</title></head><body>login</body></html>";

        QTest::newRow("a whole PDF") << pdf << "pdf" << 0 << false;
        QTest::newRow("CR LF before the header") << "\r\n" + pdf << "pdf" << 2 << false;
        QTest::newRow("byte-order mark before the header") << "\xEF\xBB\xBF" + pdf << "pdf" << 3 << false;
        // With 1,019 spaces the five bytes of %PDF- end at byte 1,024, the last within the first
        // 1,024. At 1,020 spaces they end at 1,025, and no PDF is found.
        QTest::newRow("1,019 bytes before the header")
            << QByteArray(1019, ' ') + pdf << "pdf" << 1019 << false;
        QTest::newRow("1,020 bytes before the header: no PDF")
            << QByteArray(1020, ' ') + pdf << "" << -1 << false;
        QTest::newRow("4 KiB of NULs after the end") << pdf + QByteArray(4096, '\0') << "pdf" << 0 << false;
        QTest::newRow("an HTML footer after the end") << pdf + html + html + html << "pdf" << 0 << false;
        QTest::newRow("incrementally updated") << pdf + objects.left(300) + "startxref\n9\n%%EOF\r\n"
                                               << "pdf" << 0 << false;
        QTest::newRow("cut in half") << pdf.left(pdf.size() / 2) << "pdf" << 0 << true;
        QTest::newRow("cut in half, its first page's end inside")
            << linearized.left(linearized.size() * 3 / 4) << "pdf" << 0 << true;
        QTest::newRow("cut inside a later revision") << pdf + objects.left(300) << "pdf" << 0 << true;
        // Its only %%EOF sits within the first 15 bytes, followed by kBodyTailBytes spaces, so the
        // tail handed over holds only spaces.
        QTest::newRow("its end beyond the tail read")
            << "%PDF-1.7\n%%EOF\n" + QByteArray(kBodyTailBytes, ' ') << "pdf" << 0 << true;
        QTest::newRow("a sign-in page") << html << "htm" << -1 << false;
        QTest::newRow("a PNG") << padded(bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), 3000)
                               << "png" << -1 << false;
        QTest::newRow("an XML error document")
            << QByteArray("<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>") << "" << -1
            << false;
        QTest::newRow("a zip archive")
            << padded(kZipLocal + bytes({0x00, 0x00, 0x08, 0x00}), 900) << "zip" << -1 << false;
        QTest::newRow("empty") << QByteArray() << "" << -1 << false;
    }
    void bodyLook()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(int, pdfStart);
        QFETCH(bool, cutShort);
        // LookAtBody gets the first 10,240 bytes, the last kBodyTailBytes and the full size. Each
        // slice is clamped, so short or empty content passes the whole array as both head and
        // tail, and head and tail may overlap.
        const QByteArrayView all(content);
        const BodyLook look =
            LookAtBody(all.first(std::min<qsizetype>(all.size(), 10'240)),
                       all.last(std::min<qsizetype>(all.size(), kBodyTailBytes)), all.size());
        QCOMPARE(look.kind, kind);
        QCOMPARE(look.pdfStart, qsizetype(pdfStart));
        QCOMPARE(look.cutShort, cutShort);
        // Read from a file, the same.
        const BodyLook read = LookAtFile(write(QStringLiteral("look.bin"), content));
        QVERIFY(read.read);
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.cutShort, cutShort);
        // PdfLooksWhole on that path is expected true exactly when the row's kind is pdf and it is
        // not cut short.
        QCOMPARE(PdfLooksWhole(dir + QStringLiteral("/look.bin")), kind == QLatin1String("pdf") && !cutShort);
    }

    // A page with a password field asks for a login; the word alone, a field past the page's head
    // or another kind of field does not.
    void signInPage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("signIn");
        const QByteArray head = "<html><head><title>Sign in</title></head><body><form>";
        QTest::newRow("quoted") << head + "<input name=\"pw\" type=\"password\"></form>" << true;
        QTest::newRow("single quotes, capitals") << head + "<INPUT Type = 'Password' name=pw>" << true;
        QTest::newRow("unquoted, across lines") << head + "<input\n  name=pw\n  type=password>" << true;
        QTest::newRow("the word only") << head + "Forgot your password? <input type=text>" << false;
        QTest::newRow("an error page") << QByteArray("<html><body>404 Not Found</body></html>") << false;
        // 70 KiB of spaces push the field past the part of the page that is examined, so the field
        // there is expected to be missed.
        QTest::newRow("past the head")
            << head + QByteArray(70 * 1024, ' ') + "<input type=password>" << false;
        QTest::newRow("empty") << QByteArray() << false;
        // What the page does not show is no field: a form left in a comment, one a script writes.
        QTest::newRow("in a comment") << head + "<!-- <input type=password> --><p>Not found</p>" << false;
        // A capitalised opening tag and a closing tag with a space before > still mark a script
        // whose text holds no field.
        QTest::newRow("in a script") << head +
                                            "<SCRIPT>modal.innerHTML = '<input type=\"password\">';</script >"
                                     << false;
        QTest::newRow("after a comment and a script")
            << head + "<!-- old --><script>x()</script><input type=password>" << true;
        // A comment never closed hides the rest of the page, so the field inside it is expected to
        // be ignored.
        QTest::newRow("in an unclosed comment") << head + "<!-- <input type=password>" << false;
    }
    void signInPage()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, signIn);
        QCOMPARE(IsSignInPage(write(QStringLiteral("page.htm"), content)), signIn);
        // A missing file is expected to read as no sign-in page rather than fail.
        QVERIFY(!IsSignInPage(dir + QStringLiteral("/missing.htm")));
    }

    void notAFile()
    {
        // A missing file, a folder and an empty path each expect the empty type.
        QCOMPARE(打开文件判断文件类型(dir + QStringLiteral("/missing.pdf")), QString());
        QCOMPARE(打开文件判断文件类型(dir), QString());
        QCOMPARE(打开文件判断文件类型(QString()), QString());
        // The look says it could not read them, not that they hold nothing it knows.
        for (const QString& path : {dir + QStringLiteral("/missing.pdf"), dir, QString()}) {
            const BodyLook look = LookAtFile(path);
            QVERIFY(!look.read);
            QVERIFY(look.kind.isEmpty());
        }
    }

    void unreadableFile()
    {
        // A file that cannot be opened is told apart like a missing one (root reads anything, so
        // this only bites for other users).
        const QString path = write(QStringLiteral("locked.pdf"), "%PDF-1.7 and more bytes");
        // Clears every permission, so opening fails unless the process can read anything; either
        // outcome is accepted below.
        QFile::setPermissions(path, QFileDevice::Permissions());
        const QString type = 打开文件判断文件类型(path);
        QVERIFY(type.isEmpty() || type == QLatin1String("pdf"));
        const BodyLook look = LookAtFile(path);
        // read must hold exactly when the kind came out as pdf, so a file that fails to open never
        // reports a kind.
        QCOMPARE(look.read, look.kind == QLatin1String("pdf"));
        // Gives the owner read and write back, so the file can be rewritten or removed afterwards.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void fileIsLeftUnchanged()
    {
        // 20,000 bytes, so any rewrite or truncation by the sniffer would show in the byte
        // comparison below.
        const QByteArray content = padded("%PDF-1.4", 20000);
        const QString path = write(QStringLiteral("keep.pdf"), content);
        // Taken before sniffing; identical bytes and an unchanged time together show the sniff
        // only reads.
        const QDateTime modified = QFileInfo(path).lastModified();
        QCOMPARE(打开文件判断文件类型(path), QStringLiteral("pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }
};

// Supplies the test program's entry point for this class; the moc include after it provides the
// Q_OBJECT code.
LUNOVEX_TEST_MAIN(FileTypeSniffTest)
#include "tst_filetypesniff.moc"
