// What the main window's views were last built for, so that its tick can tell what changed since.
#pragma once

#include <optional>
#include <string>

#include <QDate>

#include "database/rows.h"

namespace quorvin {

class TickWatch {
public:
    enum class TimerChange { none, started, stopped, replaced };

    // How the store's running timer differs from the one last seen: a timer of another run, or the
    // same run with other values, counts as replaced.
    TimerChange timer_change(const std::optional<TimerRecord>& timer) const {
        if (!seen_) return timer ? TimerChange::started : TimerChange::none;  // a running timer is new
        if (timer.has_value() != seen_->has_value())
            return timer ? TimerChange::started : TimerChange::stopped;
        if (!timer || same_run(*timer, **seen_)) return TimerChange::none;
        return TimerChange::replaced;
    }

    void timer_seen(const std::optional<TimerRecord>& timer) { seen_ = timer; }

    // The day the date views were last set for.
    QDate day;

private:
    static bool same_run(const TimerRecord& a, const TimerRecord& b) {
        return a.started_at == b.started_at && a.project_id == b.project_id && a.category == b.category &&
               a.notes == b.notes && a.billable == b.billable;
    }

    std::optional<std::optional<TimerRecord>> seen_;
};

}  // namespace quorvin
