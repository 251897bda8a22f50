#include "platform/linux/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace zem {

namespace {

// Watches the application's events until the first expose of a window that
// is exposed indeed, then hands the waiting jobs to the next turn.
class FirstFrameWatch : public QObject {
public:
    static FirstFrameWatch& Get() {
        static FirstFrameWatch* watch = new FirstFrameWatch;  // lives as long as the application
        return *watch;
    }

    bool shown = false;

    void Add(QObject* context, std::function<void()> job, int latestMs) {
        auto waiting = std::make_shared<Waiting>(Waiting{QPointer<QObject>(context), std::move(job)});
        if (shown) {
            Queue(waiting);
            return;
        }
        waiting_.push_back(waiting);
        Listen();
        QTimer::singleShot(latestMs, context, [waiting] { RunOnce(*waiting); });
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose && o->isWindowType() && static_cast<QWindow*>(o)->isExposed()) {
            shown = true;
            qApp->removeEventFilter(this);
            listening_ = false;
            // The expose is handled (the window painted) before queued calls run.
            for (auto& waiting : std::exchange(waiting_, {})) Queue(waiting);
        }
        return false;
    }

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> job;  // emptied when it has run
    };

    static void RunOnce(Waiting& w) {
        if (!w.job || !w.context) return;
        auto job = std::exchange(w.job, nullptr);
        job();
    }
    static void Queue(const std::shared_ptr<Waiting>& w) {
        if (!w->context) return;
        QTimer::singleShot(0, w->context.data(), [w] { RunOnce(*w); });
    }
    void Listen() {
        if (listening_ || !qApp) return;
        listening_ = true;
        qApp->installEventFilter(this);
    }

    bool listening_ = false;
    std::vector<std::shared_ptr<Waiting>> waiting_;
};

}  // namespace

void AfterFirstFrame(QObject* context, std::function<void()> job, int latestMs) {
    if (!context || !job) return;
    FirstFrameWatch::Get().Add(context, std::move(job), latestMs);
}

bool FirstFrameShown() { return FirstFrameWatch::Get().shown; }

}  // namespace zem
