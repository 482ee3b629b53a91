/*
 * Keeps a per-thread clock that each flow step starts, and a mutex-guarded set of threads running
 * aside work. It also holds the suspension code of Until, Breathe and NextPass. Until gives each
 * wait a waker object that owns its signal connections and timers, so destroying the wait with its
 * frame cuts them all. The condition is checked on a poll, a signal or the limit, and fire posts
 * the next step only once. WaitForAsideWork drains the thread set at the program's end.
 */
#include "flow/Wait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace Lunovex {

namespace flow_detail {

namespace {

// It stays invalid on a thread until its first step, so sliceSpent is false there.
thread_local QElapsedTimer stepClock;

QMutex& asideLock()
{
    static QMutex lock;
    return lock;
}

QSet<QThread*>& asideThreads()
{
    static QSet<QThread*> threads;
    return threads;
}

} // namespace

void stepBegins()
{
    stepClock.start();
}

bool sliceSpent()
{
    // For example, with a stepSlice of 20 ms, a step started 25 ms ago has spent its slice.
    return stepClock.isValid() && stepClock.elapsed() >= Timing::current().stepSlice.count();
}

void asideBegins(QThread* thread)
{
    const QMutexLocker locked(&asideLock());
    asideThreads().insert(thread);
}

void asideEnds(QThread* thread)
{
    const QMutexLocker locked(&asideLock());
    asideThreads().remove(thread);
}

} // namespace flow_detail

Until::Until(std::function<bool()> done, milliseconds limit) : done_(std::move(done)), limit_(limit) {}

Until::~Until() = default;

void Until::await_suspend(std::coroutine_handle<> handle)
{
    handle_ = handle;
    // The current root exists only during the step, so it is taken now for the later post.
    root_ = flow_detail::currentRoot();
    armed_ = true;
    waker_ = std::make_unique<QObject>();
    for (const auto& connect : connectors_)
        connect(waker_.get(), this);
    // A wait that its signals wake looks at its condition on its own only now and then, in case a
    // change came without a signal; one without signals looks often.
    auto* poll = new QTimer(waker_.get());
    const milliseconds every = connectors_.empty() ? Timing::current().waitPoll : Timing::current().wokenWaitPoll;
    // With a 5 ms limit and a 10 ms poll, the poll runs every 5 ms; with no limit, the min is just
    // the poll.
    poll->setInterval(std::min(every, limit_));
    QObject::connect(poll, &QTimer::timeout, waker_.get(), [this] { look(); });
    poll->start();
    // At the limit it fires whatever done() says, and await_resume then reports done().
    if (limit_ != milliseconds::max()) QTimer::singleShot(limit_, waker_.get(), [this] { fire(); });
}

void Until::look()
{
    // fired_ keeps further signals or polls from posting a second step.
    if (armed_ && !fired_ && done_()) fire();
}

void Until::fire()
{
    if (fired_) return;
    fired_ = true;
    for (QTimer* timer : waker_->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    flow_detail::postStep(root_, handle_, alive_);
}

void Breathe::await_suspend(std::coroutine_handle<> handle)
{
    flow_detail::postStep(flow_detail::currentRoot(), handle, alive_);
}

void NextPass::await_suspend(std::coroutine_handle<> handle)
{
    flow_detail::postStep(flow_detail::currentRoot(), handle, alive_);
}

void WaitForAsideWork(milliseconds limit)
{
    // One deadline covers all threads, so the total wait is bounded by limit, not each thread's
    // wait.
    const QDeadlineTimer deadline(limit);
    for (;;) {
        QThread* thread = nullptr;
        {
            const QMutexLocker locked(&flow_detail::asideLock());
            if (flow_detail::asideThreads().isEmpty()) return;
            thread = *flow_detail::asideThreads().cbegin();
            // The thread is taken out under the lock, which is released before the blocking wait.
            flow_detail::asideThreads().remove(thread);
        }
        // On timeout it returns, and the remaining threads stay in the set, not deleted.
        if (!thread->wait(deadline)) return;
        delete thread; // with the report of its end still queued for it
    }
}

} // namespace Lunovex
