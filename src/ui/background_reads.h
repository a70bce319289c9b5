// The window's long reads, run on a thread of their own over a read-only connection of their own.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QObject>

#include "database/time_tracker_db.h"

class QTimer;

namespace quorvin {

// Runs reads that may take long away from the window's thread, so that the window keeps answering
// while they run. The data file is read through a read-only connection of the reading thread's own
// (WAL lets it read beside the window's connection, which keeps every change); the connection is
// open only while there is something to read, so a restore finds no other connection of this process
// in its way. Each kind of read has at most one request that counts: a newer request replaces an
// older one, which is dropped unread or stopped where it stands, and whose result is never shown.
//
// Results come back on the window's thread through its event loop. A kind counts as busy from its
// request until its result has been handed over; busy_changed tells when a read has been running for
// BUSY_AFTER_MS (the moment to show that something is happening) and when it has ended.
class BackgroundReads : public QObject {
    Q_OBJECT
public:
    enum class Kind { entries, report };
    static constexpr int KINDS = 2;
    static constexpr int BUSY_AFTER_MS = 150;
    // Reads go to the thread once the data file holds about this many entries: below it every read
    // takes a few milliseconds, and reading at once keeps the window's behaviour simple and exact.
    static constexpr std::int64_t DEFAULT_ENTRY_THRESHOLD = 20000;

    explicit BackgroundReads(std::filesystem::path data_file, QObject* parent = nullptr);
    ~BackgroundReads() override;  // stops what runs and waits for the thread
    BackgroundReads(const BackgroundReads&) = delete;
    BackgroundReads& operator=(const BackgroundReads&) = delete;

    // Whether reads of the window's store should go to the thread: once the data file has grown to
    // the threshold (its largest entry id, which deleted entries do not lower, is the measure).
    bool wanted(TimeTrackerDB& store) const;
    void set_entry_threshold(std::int64_t entries) { threshold_ = entries; }

    // Runs `work` with the reading store on the thread, then `done` with its result on this object's
    // thread, or `failed` with the error that `work` (or opening the connection) threw; neither runs
    // when a newer request of the same kind came first or cancel_all() was called. `work` must not
    // touch anything of the window.
    template <typename Result>
    void request(Kind kind, std::function<Result(TimeTrackerDB&)> work, std::function<void(Result&)> done,
                 std::function<void(std::exception_ptr)> failed) {
        submit(kind,
               [work = std::move(work), done = std::move(done), failed = std::move(failed)](
                   TimeTrackerDB* store, std::exception_ptr error) -> Completion {
                   if (store != nullptr && !error) {
                       try {
                           auto result = std::make_shared<Result>(work(*store));
                           return [done, result] { done(*result); };
                       } catch (...) {
                           error = std::current_exception();
                       }
                   }
                   return [failed, error] { failed(error); };
               });
    }

    // Requested and not yet handed over.
    bool busy(Kind kind) const { return pending_[index(kind)] != 0; }
    bool idle() const { return !busy(Kind::entries) && !busy(Kind::report); }
    // Idle, and nothing left to read, free or give back on the thread (for measuring memory).
    bool settled();
    // Requests are kept on the thread's queue, unread, until release(): the window holds them while it
    // is built and painted for the first time, so that reading does not compete with showing it.
    void hold() { set_held(true); }
    void release() { set_held(false); }
    bool held() const { return held_; }

    // Drops every request (results not yet handed over are never shown), stops the read that runs and
    // waits until the reading connection is closed.
    void cancel_all();

    // Frees rows that the window no longer needs (a replaced table's rows): many of them on the thread,
    // so that freeing them does not hold up the window, and then gives the memory back to the system.
    static constexpr std::size_t DISPOSE_FROM_ROWS = 4096;
    template <typename Row>
    void dispose(std::vector<Row> rows) {
        if (rows.size() < DISPOSE_FROM_ROWS) return;
        auto holder = std::make_shared<std::vector<Row>>(std::move(rows));
        add_disposal([holder]() mutable { holder.reset(); });
    }

signals:
    // After a read of this kind has run for BUSY_AFTER_MS (true), and once it has ended (false).
    void busy_changed(quorvin::BackgroundReads::Kind kind, bool busy);

private:
    using Completion = std::function<void()>;
    using Work = std::function<Completion(TimeTrackerDB* store, std::exception_ptr open_error)>;

    struct Job {
        Kind kind;
        std::uint64_t generation;
        Work work;
        std::atomic<bool> cancelled{false};
    };

    static int index(Kind kind) { return static_cast<int>(kind); }
    void submit(Kind kind, Work work);
    void add_disposal(std::function<void()> disposal);
    void set_held(bool held);
    bool deliver(Kind kind, std::uint64_t generation, const Completion& completion);
    void finish(Kind kind);
    void run_thread();
    void start_thread();  // under mutex_

    std::filesystem::path data_file_;
    std::int64_t threshold_ = DEFAULT_ENTRY_THRESHOLD;

    // Window thread only.
    std::array<std::uint64_t, KINDS> latest_{};   // generation of the newest request of each kind
    std::array<std::uint64_t, KINDS> pending_{};  // that generation while its result is awaited, else 0
    std::array<bool, KINDS> shown_busy_{};
    std::array<QTimer*, KINDS> busy_timers_{};
    bool held_ = false;

    // Shared with the thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable quiet_;
    std::array<std::shared_ptr<Job>, KINDS> queued_;
    std::shared_ptr<Job> running_;
    std::deque<std::function<void()>> disposals_;
    bool thread_held_ = false;
    bool releasing_ = false;  // the thread frees a result or gives memory back
    bool connected_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quorvin
