#include "download/FailureReason.h"
#include "download/InetTransfer.h"
#include "net/TransferFailure.h"
#include "support/TestEnvironment.h"

#include <QtTest>

namespace Lunovex {

// Every reason a row can give has a short form for "百分比": a failed row never keeps a percentage
// there, nor falls back on the general word for a reason that has a word of its own.
class FailureReasonTest : public QObject
{
    Q_OBJECT

private slots:
    // Method two asks once more, whole, only where that may bring what the first request did not: a
    // read that broke off or brought nothing. Everything else would come again, or wait as long again.
    void onlyABrokenOrEmptyReadIsAskedAgain()
    {
        for (int kind = int(FailureKind::None); kind <= int(FailureKind::Other); ++kind) {
            const auto k = FailureKind(kind);
            QCOMPARE(RetryMayMend(k), k == FailureKind::None || k == FailureKind::CutShort);
        }
    }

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

    // An answer with no body says the same under either method, and so does the code an earlier
    // version kept for method one's.
    void anEmptyAnswerSaysTheSameUnderEitherMethod()
    {
        TransferResult methodOne;
        methodOne.outcome = TransferOutcome::Empty;
        methodOne.status = 200;
        const QString methodTwo = FailureReasonCode(TransferFailure(FailureKind::None, QString()));
        QCOMPARE(FailureReasonCode(methodOne), methodTwo);
        const QString words = QStringLiteral("服务器没有送来文件内容");
        for (const QString& code : {methodTwo, QStringLiteral("empty-answer")}) {
            QCOMPARE(FailureReasonWords(code), words);
            QCOMPARE(FailureReasonWord(code), RowWord::EmptyAnswer);
        }
    }

    // The hosts are put into the words as they are: a host that holds "%1" or "%2" (an IPv6 address
    // with its interface number, fe80::1%2) is not read as a place for the other host.
    void theWordsNameTheHostsAsTheyAre_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("one host") << QStringLiteral("host-not-found fe80::1%2")
                                  << QStringList{QStringLiteral("fe80::1%2")};
        QTest::newRow("the proxy's host holds %2")
            << QStringLiteral("proxy-cannot-reach fe80::1%2 journal.example")
            << QStringList{QStringLiteral("fe80::1%2 "), QStringLiteral(" journal.example")};
        QTest::newRow("the server's host holds %1")
            << QStringLiteral("proxy-declined proxy.lan fe80::1%1")
            << QStringList{QStringLiteral("proxy.lan "), QStringLiteral(" fe80::1%1")};
        QTest::newRow("a code kept with no host") << QStringLiteral("cut-short") << QStringList{};
    }
    void theWordsNameTheHostsAsTheyAre()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, present);
        const QString words = FailureReasonWords(code);
        for (const QString& part : present)
            QVERIFY2(words.contains(part), qPrintable(words));
        // Each host once, and no place left unfilled.
        const QStringList hosts = code.split(QLatin1Char(' ')).mid(1);
        for (const QString& host : hosts)
            QVERIFY2(words.count(host) == 1, qPrintable(words));
        if (hosts.isEmpty()) QVERIFY2(!words.contains(QLatin1Char('%')), qPrintable(words));
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::FailureReasonTest)
#include "tst_failurereason.moc"
