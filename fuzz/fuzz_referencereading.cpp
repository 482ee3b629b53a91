// Reference files as anyone may write them: every reader takes any bytes without crashing, takes
// nothing from a file it calls damaged, and keeps to its bounds.

#include "FuzzCheck.h"

#include "util/ReferenceReading.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace Lunovex;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"refs.bib", "refs.ris", "refs.json", "refs.txt"}) {
        const ReferenceReading reading = ReadReferenceFile(QString::fromLatin1(name), bytes);
        FUZZ_CHECK(reading.error.isEmpty() || reading.references.isEmpty());
        FUZZ_CHECK(reading.references.size() <= kMostReferences);
        for (const ReadReference& reference : reading.references) {
            FUZZ_CHECK(!reference.title.contains(QLatin1Char('\n')));
            FUZZ_CHECK(reference.title.size() <= 4000);
            FUZZ_CHECK(!reference.doi.contains(QLatin1Char('\n')));
        }
    }
    return 0;
}
