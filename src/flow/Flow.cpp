/*
 * Runs each flow's coroutine in steps and decides when its outermost frame is destroyed. A
 * thread-local records which flow's step is on the call stack. Flows::start makes a Flow under a
 * hidden host, and begin runs its first step at once; later steps come through postStep from the
 * event loop. runStep counts nesting in stepping, so stop or destruction during a step only sets
 * endAfterStep, and the frame is reset once the count is back to zero. Reaching the end emits
 * finished and deletes the Flow later.
 */
#include "flow/Flow.h"

#include "flow/Wait.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace Lunovex {

namespace flow_detail {

namespace {

thread_local std::weak_ptr<Root> currentStep;

} // namespace

std::weak_ptr<Root> currentRoot()
{
    return currentStep;
}

void runStep(const std::shared_ptr<Root>& root, std::coroutine_handle<> handle)
{
    const std::shared_ptr<Root> keep = root; // the step may end its Flow
    // The previous value is restored afterwards, so a step started inside another step leaves the
    // outer flow current when it returns.
    std::weak_ptr<Root> outer = std::exchange(currentStep, keep);
    stepBegins();
    ++keep->stepping;
    handle.resume();
    --keep->stepping;
    currentStep = std::move(outer);
    // A coroutine's frame cannot be destroyed while it is still executing, so a flow ended during
    // its own step loses its frame only here.
    if (keep->stepping == 0 && keep->endAfterStep) {
        keep->endAfterStep = false;
        keep->frame.reset();
    }
}

void postStep(std::weak_ptr<Root> root, std::coroutine_handle<> handle, std::weak_ptr<void> alive)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [root = std::move(root), handle, alive = std::move(alive)] {
            // An expired alive means the wait that posted this went with its frame, and a failed
            // lock means the flow's Root has gone.
            if (alive.expired()) return;
            if (const std::shared_ptr<Root> step = root.lock()) runStep(step, handle);
        },
        Qt::QueuedConnection);
}

} // namespace flow_detail

Flow::Flow(QObject* host, Task<> body) : QObject(host), root_(std::make_shared<flow_detail::Root>())
{
    root_->flow = this;
    root_->frame = outermost(std::move(body), root_.get());
}

Flow::~Flow()
{
    root_->flow = nullptr;
    if (root_->stepping == 0) {
        root_->frame.reset();
        return;
    }
    // Its owner went during one of its own steps (a step must never delete its owner): the frame goes
    // once that step has returned.
    if (!finished_) qWarning("a flow's owner was deleted during one of the flow's own steps");
    root_->endAfterStep = true;
}

Task<> Flow::outermost(Task<> body, flow_detail::Root* root)
{
    co_await body;
    // The destructor clears root->flow, so a frame still running after its Flow went calls no
    // method on it.
    if (root->flow) root->flow->reachedEnd();
}

void Flow::begin()
{
    flow_detail::runStep(root_, root_->frame.handle());
}

void Flow::reachedEnd()
{
    // A flow ended by stop never emits finished.
    if (ended_) return;
    finished_ = true;
    // A slot connected to finished may delete this Flow.
    const QPointer<Flow> self(this);
    emit finished();
    if (self) deleteLater();
}

void Flow::stop()
{
    if (ended_ || finished_) return;
    ended_ = true;
    if (root_->stepping > 0)
        root_->endAfterStep = true;
    else
        root_->frame.reset();
    deleteLater();
}

Flows::Flows() : host_(std::make_unique<QObject>()) {}

Flows::~Flows() = default;

Flow* Flows::start(Task<> body)
{
    // If the first step deletes the Flow, start returns null rather than a dangling pointer.
    const QPointer<Flow> flow(new Flow(host_.get(), std::move(body)));
    flow->begin();
    return flow;
}

bool Flows::anyRunning() const
{
    const QObjectList& flows = host_->children();
    return std::any_of(flows.cbegin(), flows.cend(), [](const QObject* child) {
        const auto* flow = qobject_cast<const Flow*>(child);
        return flow && flow->running();
    });
}

void Flows::stopAll()
{
    // stop only calls deleteLater, so the children list does not change during this loop.
    for (QObject* child : host_->children())
        if (auto* flow = qobject_cast<Flow*>(child)) flow->stop();
}

} // namespace Lunovex
