#pragma once

// moc cannot read the standard library's C++20 headers (concepts); a header it reads needs no more
// of a Task than its name.
#ifdef Q_MOC_RUN
namespace Lunovex {
template <typename T = void> class Task;
}
#else

#include <QtGlobal>

#include <coroutine>
#include <cstdlib>
#include <optional>
#include <utility>

namespace Lunovex {

// A step of a flow written as a coroutine: it starts when it is awaited, and its awaiter goes on
// when it has returned. The Task owns its coroutine: destroying a Task that waits destroys its frame,
// and with it the Task it waits on and whatever that waits for, so nothing of it runs again.
//
// Flows begin in Flows::start (flow/Flow.h), which owns the outermost Task; everything a flow awaits
// is a Task or one of the waits of flow/Wait.h. A Task's coroutine takes its arguments by value (a
// reference would outlive what it names while the coroutine waits) and is never a lambda with
// captures (the lambda object goes before its coroutine does). Inside a co_await expression no lambda
// captures anything by value: GCC 12 destroys such a lambda twice (see runAside in flow/Wait.h).
template <typename T = void> class [[nodiscard]] Task;

namespace flow_detail {

struct PromiseBase
{
    // Who waits for this coroutine's end; none for a flow's outermost Task.
    std::coroutine_handle<> continuation;

    struct FinalAwaiter
    {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) const noexcept
        {
            const std::coroutine_handle<> next = self.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    // The program is built without exceptions in its flows: one that escapes is a bug.
    void unhandled_exception() const noexcept { std::abort(); }
};

template <typename T> struct Promise : PromiseBase
{
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
};

template <> struct Promise<void> : PromiseBase
{
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
};

} // namespace flow_detail

template <typename T> class [[nodiscard]] Task
{
public:
    using promise_type = flow_detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool isNull() const { return !handle_; }
    bool done() const { return handle_ && handle_.done(); }
    Handle handle() const { return handle_; }
    // Destroys the coroutine wherever it waits.
    void reset()
    {
        if (handle_) std::exchange(handle_, {}).destroy();
    }

    // Awaiting a Task runs it until it waits, then the awaiter waits for its end. A null Task (one
    // moved from) has nothing to run and no value to give: awaiting it is a fault of the caller's,
    // stopped here rather than left to read a frame that is not there.
    bool await_ready() const noexcept
    {
        if (!handle_) qFatal("a flow awaited a null Task");
        return handle_.done();
    }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    T await_resume()
    {
        if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value);
    }

private:
    Handle handle_;
};

namespace flow_detail {

template <typename T> Task<T> Promise<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

} // namespace flow_detail

} // namespace Lunovex

#endif // Q_MOC_RUN
