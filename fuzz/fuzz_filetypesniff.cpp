// Whatever a server sent, saved as a file: telling its type never crashes and names a short
// lower-case extension or nothing; the look at a body's ends agrees with it, and places a PDF's
// header within its first 1,024 bytes.

#include "FuzzCheck.h"

#include "util/FileTypeSniff.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // One file for the whole run, unlinked as soon as it is made: read through its descriptor's
    // name, it leaves nothing behind however the run ends.
    static const QString path = [] {
        char name[] = "/tmp/lunovex-fuzz-sniff-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return QString();
        unlink(name);
        return QStringLiteral("/proc/self/fd/%1").arg(fd);
    }();
    if (path.isEmpty()) return 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const QString type = Lunovex::打开文件判断文件类型(path);
    FUZZ_CHECK(type.size() <= 8);
    FUZZ_CHECK(type == type.toLower());
    const Lunovex::BodyLook look = Lunovex::LookAtFile(path);
    FUZZ_CHECK(look.kind == type);
    FUZZ_CHECK(look.pdfStart < 1024);
    FUZZ_CHECK(!look.cutShort || look.kind == QLatin1String("pdf"));
    return 0;
}
