#pragma once

#include "flow/Task.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Lunovex {

class Flow;

namespace flow_detail {

// What the steps of one flow share. A step is the run of its coroutines from one wait to the next.
struct Root
{
    Task<> frame;              // the flow's outermost coroutine, until it ends or is ended
    Flow* flow = nullptr;      // none once the Flow object has gone
    int stepping = 0;          // a step of this flow is running now (on the call stack)
    bool endAfterStep = false; // ended during one of its own steps: its frame goes once that is over
};

// The flow whose step runs now; empty outside of every step.
std::weak_ptr<Root> currentRoot();

// Runs the next step of the flow at handle (a coroutine of root's that waited) now.
void runStep(const std::shared_ptr<Root>& root, std::coroutine_handle<> handle);

// Runs that step from the event loop, once the event being handled now is over, unless alive has
// expired by then (the wait it ends has gone with its frame) or the flow has gone.
void postStep(std::weak_ptr<Root> root, std::coroutine_handle<> handle, std::weak_ptr<void> alive);

} // namespace flow_detail

// One flow: a coroutine that its owner runs, moved on by what it waits for (flow/Wait.h). It never
// waits inside itself: each wait suspends it and returns to the event loop, and the thing waited for
// posts its next step. Its owner's Flows end it when the owner goes.
class Flow : public QObject
{
    Q_OBJECT

public:
    ~Flow() override;

    // Not yet at its end, nor ended.
    bool running() const { return root_ && !finished_ && !ended_; }

    // Ends the flow where it waits: its coroutines are destroyed (their locals' destructors run, so
    // a transfer's file or request is let go as they say) and no step of it runs again. Asked during
    // one of its own steps, the flow ends as soon as that step waits.
    void stop();

signals:
    // The flow has run to its end (not when it was stopped).
    void finished();

private:
    friend class Flows;
    Flow(QObject* host, Task<> body);
    void begin();
    void reachedEnd();
    static Task<> outermost(Task<> body, flow_detail::Root* root);

    std::shared_ptr<flow_detail::Root> root_;
    bool finished_ = false;
    bool ended_ = false;
};

// The flows an object runs. Make it the last member of the object's class, so that it is destroyed
// first, before anything its flows use: every flow still running then ends where it waits, and none
// ever takes another step.
class Flows
{
public:
    Flows();
    ~Flows();
    Flows(const Flows&) = delete;
    Flows& operator=(const Flows&) = delete;

    // Begins body at once: it runs until its first wait, then from the event loop. The Flow goes by
    // itself once it has ended; hold it in a QPointer.
    Flow* start(Task<> body);

    // Some flow of this owner has not ended yet.
    bool anyRunning() const;
    // Ends every flow of this owner (Flow::stop).
    void stopAll();

private:
    std::unique_ptr<QObject> host_; // the parent of every Flow of this owner
};

} // namespace Lunovex
