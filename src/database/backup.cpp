// backup: filled in by its own change.
