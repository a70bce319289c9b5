// quick_stop: filled in by its own change.
