// quick_start: filled in by its own change.
