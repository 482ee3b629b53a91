#pragma once

#include "flow/Flow.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Lunovex {

// What a flow awaits. Each wait suspends the flow's coroutine and returns to the event loop; when the
// thing waited for comes, the wait posts the flow's next step, which runs once the event being
// handled then is over (never inside the signal that brought it). A wait belongs to its coroutine's
// frame: destroyed with it, it disconnects, stops its timers and posts nothing more.

namespace flow_detail {

// Called as each step of a flow begins: the step's slice of time starts.
void stepBegins();
// The step running now has had its slice (Timing::stepSlice).
bool sliceSpent();

// Work run aside has begun on thread, or ended there.
void asideBegins(QThread* thread);
void asideEnds(QThread* thread);

} // namespace flow_detail

// Waits until done() holds, or limit has passed (milliseconds::max(): no limit); its value is done().
// done() is looked at at once each time a signal given by wakeOn() comes, and besides every
// Timing::waitPoll (10 ms) when no signal wakes the wait, every Timing::wokenWaitPoll (250 ms) as a
// fallback when signals do.
class Until
{
public:
    explicit Until(std::function<bool()> done, milliseconds limit = milliseconds::max());
    ~Until();
    Until(Until&&) = default; // only before it is awaited
    Until& operator=(Until&&) = delete;
    Until(const Until&) = delete;
    Until& operator=(const Until&) = delete;

    // Looks at the condition each time sender emits signal (connected when the wait begins).
    template <typename Sender, typename Signal> Until wakeOn(const Sender* sender, Signal signal) &&
    {
        if (sender)
            connectors_.push_back(
                [sender = QPointer<const Sender>(sender), signal](QObject* waker, Until* wait) {
                    if (sender) QObject::connect(sender.data(), signal, waker, [wait] { wait->look(); });
                });
        return std::move(*this);
    }

    bool await_ready() const { return done_(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const { return done_(); }

private:
    void look();
    void fire();

    std::function<bool()> done_;
    milliseconds limit_;
    std::vector<std::function<void(QObject* waker, Until* wait)>> connectors_;
    std::unique_ptr<QObject> waker_; // the context of every connection and timer of this wait
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::weak_ptr<flow_detail::Root> root_;
    std::coroutine_handle<> handle_;
    bool armed_ = false;
    bool fired_ = false;
};

// Waits for duration.
inline Until sleepFor(milliseconds duration)
{
    return Until([] { return false; }, duration);
}

// Lets the window serve its events when the step running now has had its slice (Timing::stepSlice),
// and goes on at once otherwise: a loop over many rows awaits it after each row. What the loop walks
// may change meanwhile (a row deleted, a list sorted), as it may whenever a flow waits.
class Breathe
{
public:
    bool await_ready() const { return !flow_detail::sliceSpent(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const {}

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

inline Breathe breathe()
{
    return {};
}

// Lets the window serve what is queued now (a paint, a click) before going on.
class NextPass
{
public:
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const {}

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

inline NextPass nextPass()
{
    return {};
}

// A value that a callback brings later (a script's answer, the end of work run aside). The settler
// may be called at any time on the window's thread, also after the flow that waited has gone, and only
// its first value counts.
template <typename T> class Pending
{
public:
    Pending() : state_(std::make_shared<State>()) {}
    ~Pending() { state_->handle = {}; }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    std::function<void(T)> settler() const
    {
        return [state = state_](T value) { settle(state, std::move(value)); };
    }

    // Settles it with value once limit has passed, unless it was settled before (or has gone).
    void settleAfter(milliseconds limit, T value)
    {
        if (!timer_) timer_ = std::make_unique<QObject>();
        QTimer::singleShot(limit, timer_.get(),
                           [state = state_, value = std::move(value)] { settle(state, value); });
    }

    bool await_ready() const { return state_->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        state_->handle = handle;
        state_->root = flow_detail::currentRoot();
        state_->alive = alive_;
    }
    T await_resume() { return std::move(*state_->value); }

private:
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> handle;
        std::weak_ptr<flow_detail::Root> root;
        std::weak_ptr<void> alive;
    };

    static void settle(const std::shared_ptr<State>& state, T value)
    {
        if (state->value) return;
        state->value.emplace(std::move(value));
        if (state->handle) flow_detail::postStep(state->root, state->handle, state->alive);
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<QObject> timer_;
};

// Runs work (a pure computation that touches no widget and no QObject of the window's) on a thread
// of its own and waits for its value. work owns what it reads (its captures are values or shared
// pointers): should the flow end meanwhile, the thread finishes on its own and goes.
//
// Name the lambda before the co_await: GCC 12 destroys a lambda made inside a co_await expression
// twice, so a capture by value (a text, a shared pointer) would be freed twice. (A lambda that
// captures only references and pointers, as a wait's condition does, is harmless there.)
template <typename Work> auto runAside(Work work) -> Task<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    auto result = std::make_shared<std::optional<Stored>>();
    Pending<bool> ended;
    QThread* thread = QThread::create([work = std::move(work), result]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            result->emplace(true);
        } else {
            result->emplace(work());
        }
    });
    QObject::connect(thread, &QThread::finished, thread, [thread, settle = ended.settler()] {
        flow_detail::asideEnds(thread);
        thread->deleteLater();
        settle(true);
    });
    flow_detail::asideBegins(thread);
    thread->start();
    co_await ended;
    if constexpr (!std::is_void_v<Result>) co_return std::move(**result);
}

// Waits, without serving events, for the work still running aside to end, at most limit; at the
// program's end, so that no thread outlives what it was given.
void WaitForAsideWork(milliseconds limit);

} // namespace Lunovex
