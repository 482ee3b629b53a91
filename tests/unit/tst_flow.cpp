#include "flow/Flow.h"
#include "flow/Wait.h"
#include "support/RunFlow.h"
#include "support/TestEnvironment.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace Lunovex;

namespace {

// Emits on request; what a flow waits for in these tests.
class Emitter : public QObject
{
    Q_OBJECT

public:
    void fire() { emit fired(); }

signals:
    void fired();
};

// Notes its own end, as a transfer's file or request notes that it is let go.
struct Goes
{
    bool* gone;
    ~Goes() { *gone = true; }
};

Task<> waitsForTheEmitter(Emitter* emitter, bool* go, QStringList* log)
{
    log->append(QStringLiteral("before"));
    co_await Until([go] { return *go; }).wakeOn(emitter, &Emitter::fired);
    log->append(QStringLiteral("after"));
}

Task<> holdsThenWaits(Emitter* emitter, bool* gone, QStringList* log)
{
    Goes held{gone};
    bool never = false;
    co_await waitsForTheEmitter(emitter, &never, log);
    log->append(QStringLiteral("ended"));
}

Task<int> answerAfter(milliseconds wait, int value)
{
    co_await sleepFor(wait);
    co_return value;
}

Task<int> sumOfTwo()
{
    const int first = co_await answerAfter(milliseconds(5), 40);
    const int second = co_await answerAfter(milliseconds(1), 2);
    co_return first + second;
}

Task<> stopsItself(QPointer<Flow>* self, QStringList* log)
{
    co_await sleepFor(milliseconds(1));
    log->append(QStringLiteral("stopping"));
    (*self)->stop();
    log->append(QStringLiteral("still in the step"));
    co_await sleepFor(milliseconds(1));
    log->append(QStringLiteral("after the stop"));
}

Task<bool> waitFor(std::function<bool()> done, milliseconds limit)
{
    co_return co_await Until(std::move(done), limit);
}

Task<QString> settledLater(Pending<QString>* pending)
{
    co_return co_await *pending;
}

Task<> pendingHeld(std::function<void(QString)>* settle, bool* after)
{
    Pending<QString> answer;
    *settle = answer.settler();
    co_await answer;
    *after = true;
}

Task<int> addsAside(int a, int b)
{
    co_return co_await runAside([a, b] { return a + b; });
}

Task<> asideThenMark(std::shared_ptr<std::atomic<bool>> release, bool* after)
{
    auto waitForRelease = [release] {
        while (!release->load())
            QThread::msleep(1);
    };
    co_await runAside(std::move(waitForRelease));
    *after = true;
}

Task<> busyLoop(int* timerFiredAt, int rounds, bool* timerFired)
{
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 2) {
        }
        if (*timerFired && *timerFiredAt < 0) *timerFiredAt = round;
        co_await breathe();
    }
}

} // namespace

class FlowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Timing::reset(); }

    // The flow runs to its first wait in start(), and on from the event loop once the signal came:
    // never inside the signal's own emission.
    void aFlowGoesOnFromTheEventLoopAfterItsSignal()
    {
        Emitter emitter;
        bool go = false;
        QStringList log;
        Flows flows;
        QPointer<Flow> flow = flows.start(waitsForTheEmitter(&emitter, &go, &log));
        QVERIFY(flow && flow->running());
        QSignalSpy finished(flow.data(), &Flow::finished);
        QCOMPARE(log, QStringList{QStringLiteral("before")});

        emitter.fire(); // not yet
        go = true;
        emitter.fire();
        QCOMPARE(log.size(), 1); // the next step is posted, not run inside the emission
        QTRY_COMPARE(log.size(), 2);
        QCOMPARE(finished.count(), 1);
        QVERIFY(flows.anyRunning() == false);
        QTRY_VERIFY(flow.isNull()); // the Flow goes by itself
    }

    // The owner's end destroys the flow's frames where they wait: their locals go, no step follows.
    void anOwnersEndEndsItsFlowsWhereTheyWait()
    {
        Emitter emitter;
        bool gone = false;
        QStringList log;
        auto flows = std::make_unique<Flows>();
        flows->start(holdsThenWaits(&emitter, &gone, &log));
        QVERIFY(flows->anyRunning());
        flows.reset();
        QVERIFY(gone);
        emitter.fire();
        QTest::qWait(30);
        QCOMPARE(log, QStringList{QStringLiteral("before")});
    }

    // A flow stopped from inside one of its steps finishes that step and goes at its next wait.
    void aStopDuringItsOwnStepEndsTheFlowAtItsNextWait()
    {
        QStringList log;
        QPointer<Flow> self;
        Flows flows;
        self = flows.start(stopsItself(&self, &log));
        QSignalSpy finished(self.data(), &Flow::finished);
        QTRY_VERIFY(self.isNull());
        QTest::qWait(20);
        QCOMPARE(log, (QStringList{QStringLiteral("stopping"), QStringLiteral("still in the step")}));
        QCOMPARE(finished.count(), 0);
    }

    void tasksAwaitTasksAndPassTheirValues() { QCOMPARE(Test::runFlow(sumOfTwo()), std::optional<int>(42)); }

    // A wait gives its condition: true when it came, false when the limit came first.
    void aWaitEndsAtItsConditionOrItsLimit()
    {
        QCOMPARE(Test::runFlow(waitFor([] { return false; }, milliseconds(20))), std::optional<bool>(false));
        bool flag = false;
        QTimer::singleShot(10, [&] { flag = true; });
        QCOMPARE(Test::runFlow(waitFor([&] { return flag; }, milliseconds(10'000))),
                 std::optional<bool>(true));
        // Already there: no wait at all.
        QCOMPARE(Test::runFlow(waitFor([] { return true; }, milliseconds(0))), std::optional<bool>(true));
    }

    // A callback may settle a value at any time, also once the flow that waited for it has gone.
    void aPendingValueComesFromItsCallbackAndNeverReachesAFlowThatWent()
    {
        Pending<QString> pending;
        const auto settle = pending.settler();
        QTimer::singleShot(5, [settle] { settle(QStringLiteral("answer")); });
        QCOMPARE(Test::runFlow(settledLater(&pending)), std::optional<QString>(QStringLiteral("answer")));

        std::function<void(QString)> late;
        bool after = false;
        {
            Flows flows;
            flows.start(pendingHeld(&late, &after));
            QVERIFY(late);
        }
        late(QStringLiteral("too late"));
        QTest::qWait(20);
        QVERIFY(!after);
    }

    // Work aside gives its value; a flow ended meanwhile lets the thread finish on its own.
    void workAsideGivesItsValueAndOutlivesAnEndedFlow()
    {
        QCOMPARE(Test::runFlow(addsAside(40, 2)), std::optional<int>(42));

        auto release = std::make_shared<std::atomic<bool>>(false);
        bool after = false;
        {
            Flows flows;
            flows.start(asideThenMark(release, &after));
        }
        release->store(true);
        WaitForAsideWork(milliseconds(5'000));
        QTest::qWait(20);
        QVERIFY(!after);
    }

    // A loop that awaits breathe() lets the window's events through once a step has had its slice.
    void aLongLoopLetsEventsThrough()
    {
        int firedAt = -1;
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        QVERIFY(Test::runFlow(busyLoop(&firedAt, 20, &fired)));
        QVERIFY(fired);
        QVERIFY2(firedAt >= 0 && firedAt < 10, qPrintable(QString::number(firedAt)));
    }

    // A finished() handler may delete the flow's owner: the flow's frame goes once its step is over.
    void anOwnerDeletedWhenItsFlowEndsIsNoHarm()
    {
        auto flows = std::make_unique<Flows>();
        QPointer<Flow> flow = flows->start(answerAndEnd());
        connect(flow.data(), &Flow::finished, this, [&] { flows.reset(); });
        QTRY_VERIFY(!flows);
    }

    // Awaiting a Task that holds nothing (moved from) stops the program with the reason, rather than
    // reading a frame that is not there. Run by ctest as flow_null_task, which reads the reason.
    void awaitingANullTaskStopsWithTheReason()
    {
        if (qEnvironmentVariableIsEmpty("LUNOVEX_TEST_NULL_TASK")) QSKIP("run as flow_null_task");
        Test::runFlow(awaitMovedFrom());
        QFAIL("a null Task was awaited");
    }

    // A wait its signal wakes goes on at the signal, not at its slow fallback look.
    void aWaitWokenBySignalsLooksAtOnce()
    {
        Timing::current().wokenWaitPoll = milliseconds(60'000);
        Emitter emitter;
        bool done = false;
        Flows flows;
        QPointer<Flow> flow = flows.start(waitForFlag(&emitter, &done));
        QTimer::singleShot(0, &emitter, [&] {
            done = true;
            emitter.fire();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!flow, 20'000);
    }

private:
    static Task<> answerAndEnd() { co_await sleepFor(milliseconds(1)); }
    static Task<> awaitMovedFrom()
    {
        Task<> task = answerAndEnd();
        Task<> taken = std::move(task);
        co_await task; // NOLINT: the fault this test is about
    }
    static Task<> waitForFlag(Emitter* emitter, bool* done)
    {
        const auto set = [done] { return *done; };
        co_await Until(set).wakeOn(emitter, &Emitter::fired);
    }
};

LUNOVEX_TEST_MAIN(FlowTest)
#include "tst_flow.moc"
