#include "download/FailureReason.h"
#include "support/TestEnvironment.h"

#include <QtTest>

namespace Lunovex {

// Every reason a row can give has a short form for "百分比": a failed row never keeps a percentage
// there, nor falls back on the general word for a reason that has a word of its own.
class FailureReasonTest : public QObject
{
    Q_OBJECT

private slots:
    void everyReasonHasItsShortWord()
    {
        for (int kind = int(FailureKind::None); kind <= int(FailureKind::Other); ++kind) {
            const QString code = FailureReasonCode(TransferFailure(FailureKind(kind), QStringLiteral("h")));
            const RowWord word = FailureReasonWord(code);
            QVERIFY2(word != RowWord::None, qPrintable(code));
            QVERIFY2((word == RowWord::OtherFault) == (FailureKind(kind) == FailureKind::Other),
                     qPrintable(code));
            QVERIFY2(!RowWordText(word).isEmpty(), qPrintable(code));
        }
        for (FileFault fault : {FileFault::WebPage, FileFault::SignInPage, FileFault::NotPdf,
                                FileFault::NotWhole, FileFault::Missing, FileFault::CannotReplace}) {
            const QString code = FailureReasonCode(fault, QStringLiteral("h"));
            QVERIFY2(FailureReasonWord(code) != RowWord::None, qPrintable(code));
            QVERIFY2(FailureReasonWord(code) != RowWord::OtherFault, qPrintable(code));
        }
        // A stop keeps the percentage it reached; the row says 下载取消 where it says so.
        QCOMPARE(FailureReasonWord(QStringLiteral("stopped")), RowWord::None);
        // Codes an earlier version kept, and what is no code at all.
        QCOMPARE(FailureReasonWord(QStringLiteral("cannot-replace")), RowWord::CannotReplace);
        QCOMPARE(FailureReasonWord(QStringLiteral("no such reason")), RowWord::OtherFault);
        QCOMPARE(FailureReasonWord(QString()), RowWord::OtherFault);
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::FailureReasonTest)
#include "tst_failurereason.moc"
