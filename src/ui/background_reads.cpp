// The reading thread of the window: its queue, its connection, and the hand-over of results.
#include "ui/background_reads.h"

#include <QTimer>

#include "platform/platform.h"

namespace quorvin {

BackgroundReads::BackgroundReads(std::filesystem::path data_file, QObject* parent)
    : QObject(parent), data_file_(std::move(data_file)) {
    for (int i = 0; i < KINDS; ++i) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(BUSY_AFTER_MS);
        const auto kind = static_cast<Kind>(i);
        connect(timer, &QTimer::timeout, this, [this, kind] {
            const int k = index(kind);
            if (!busy(kind) || shown_busy_[k]) return;
            shown_busy_[k] = true;
            emit busy_changed(kind, true);
        });
        busy_timers_[i] = timer;
    }
}

BackgroundReads::~BackgroundReads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& job : queued_)
            job.reset();
        if (running_) running_->cancelled = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundReads::wanted(TimeTrackerDB& store) const {
    if (threshold_ <= 0) return true;
    try {
        return store.largest_entry_id() >= threshold_;
    } catch (const DatabaseError&) {
        return false;  // the read itself, made at once, reports the store's state
    }
}

bool BackgroundReads::settled() {
    if (!idle()) return false;
    std::lock_guard lock(mutex_);
    return !queued_[0] && !queued_[1] && !running_ && disposals_.empty() && !releasing_;
}

void BackgroundReads::start_thread() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run_thread(); });
}

void BackgroundReads::submit(Kind kind, Work work) {
    const int k = index(kind);
    const std::uint64_t generation = ++latest_[k];
    pending_[k] = generation;
    auto job = std::make_shared<Job>(kind, generation, std::move(work));
    std::shared_ptr<Job> replaced;
    {
        std::lock_guard lock(mutex_);
        replaced = std::move(queued_[k]);
        queued_[k] = std::move(job);
        if (running_ && running_->kind == kind) running_->cancelled = true;
        start_thread();
    }
    wake_.notify_all();
    // The indication counts from the first of a series of requests, which a newer one only continues.
    if (!shown_busy_[k] && !busy_timers_[k]->isActive()) busy_timers_[k]->start();
}

void BackgroundReads::add_disposal(std::function<void()> disposal) {
    {
        std::lock_guard lock(mutex_);
        disposals_.push_back(std::move(disposal));
        start_thread();
    }
    wake_.notify_all();
}

void BackgroundReads::set_held(bool held) {
    held_ = held;
    {
        std::lock_guard lock(mutex_);
        thread_held_ = held;
    }
    wake_.notify_all();
}

void BackgroundReads::cancel_all() {
    std::array<std::shared_ptr<Job>, KINDS> dropped;
    {
        std::unique_lock lock(mutex_);
        for (int k = 0; k < KINDS; ++k)
            dropped[k] = std::move(queued_[k]);
        if (running_) running_->cancelled = true;
        quiet_.wait(lock, [this] { return !connected_; });
    }
    for (int k = 0; k < KINDS; ++k) {
        pending_[k] = 0;
        finish(static_cast<Kind>(k));
    }
}

void BackgroundReads::finish(Kind kind) {
    const int k = index(kind);
    busy_timers_[k]->stop();
    if (shown_busy_[k]) {
        shown_busy_[k] = false;
        emit busy_changed(kind, false);
    }
}

bool BackgroundReads::deliver(Kind kind, std::uint64_t generation, const Completion& completion) {
    const int k = index(kind);
    if (pending_[k] != generation) return false;  // replaced or cancelled after it was read
    pending_[k] = 0;
    completion();
    // The completion may have asked for the next read of its kind already.
    if (pending_[k] == 0) finish(kind);
    return true;
}

void BackgroundReads::run_thread() {
    platform::name_this_thread("quorvin-reads");
    std::unique_ptr<TimeTrackerDB> store;
    std::exception_ptr open_error;
    std::unique_lock lock(mutex_);
    const auto has_job = [this] { return !thread_held_ && (queued_[0] || queued_[1]); };
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || has_job() || !disposals_.empty(); });
        if (stopping_) break;
        if (!has_job()) {
            std::function<void()> disposal = std::move(disposals_.front());
            disposals_.pop_front();
            releasing_ = true;
            lock.unlock();
            disposal();
            disposal = nullptr;
            platform::release_free_memory();
            lock.lock();
            releasing_ = false;
            continue;
        }
        std::shared_ptr<Job> job = queued_[0] ? std::move(queued_[0]) : std::move(queued_[1]);
        running_ = job;
        connected_ = true;
        lock.unlock();

        if (!store && !open_error) {
            try {
                store = TimeTrackerDB::open_reader(data_file_);
            } catch (...) {
                open_error = std::current_exception();
            }
        }
        if (store) store->conn()->interrupt_when(&job->cancelled);
        Completion completion = job->work(store.get(), open_error);
        if (store) store->conn()->interrupt_when(nullptr);

        lock.lock();
        running_.reset();
        if (!has_job()) {
            // Nothing else to read: the connection closes, and with it every lock it held.
            store.reset();
            open_error = nullptr;
            connected_ = false;
            quiet_.notify_all();
        }
        releasing_ = true;
        lock.unlock();
        if (job->cancelled) {
            completion = nullptr;  // a replaced result is freed here, not on the window's thread
        } else {
            QMetaObject::invokeMethod(
                this,
                [this, kind = job->kind, generation = job->generation,
                 completion = std::move(completion)]() mutable {
                    // A result that came too late is freed on the thread, like a replaced one.
                    if (!deliver(kind, generation, completion)) add_disposal(std::move(completion));
                },
                Qt::QueuedConnection);
        }
        job.reset();
        // What the read needed on the way (all entry rows of a report, say) is free by now; it is given
        // back once the result is on its way, so that the window does not wait for that.
        platform::release_free_memory();
        lock.lock();
        releasing_ = false;
    }
    lock.unlock();
    store.reset();
}

}  // namespace quorvin
