#pragma once

#include "flow/Flow.h"
#include "platform/Clock.h"
#include "support/Serve.h"

#include <optional>

namespace Lunovex::Test {

namespace detail {

template <typename T> Task<> keepValue(Task<T> task, std::optional<T>* value)
{
    value->emplace(co_await task);
}

inline Task<> keepEnd(Task<> task, bool* ended)
{
    co_await task;
    *ended = true;
}

} // namespace detail

// Runs task as a flow of its own and serves events until it has ended: its value, none when it had
// not ended within limit (it is then ended where it waits).
template <typename T> std::optional<T> runFlow(Task<T> task, milliseconds limit = milliseconds(60'000))
{
    std::optional<T> value;
    Flows flows;
    flows.start(detail::keepValue(std::move(task), &value));
    serveUntil([&] { return value.has_value(); }, limit);
    return value;
}

// The same for a Task without a value: whether it ended within limit.
inline bool runFlow(Task<> task, milliseconds limit = milliseconds(60'000))
{
    bool ended = false;
    Flows flows;
    flows.start(detail::keepEnd(std::move(task), &ended));
    serveUntil([&] { return ended; }, limit);
    return ended;
}

} // namespace Lunovex::Test

namespace Lunovex::Test {

// A Task's value, run to its end as a flow of its own (a test's shortcut; see runFlow).
template <typename T> T awaited(Task<T> task, milliseconds limit = milliseconds(60'000))
{
    std::optional<T> value = runFlow(std::move(task), limit);
    if (!value) qWarning("a task did not end within its limit");
    return value ? std::move(*value) : T{};
}

} // namespace Lunovex::Test
