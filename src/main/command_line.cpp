// command_line: filled in by its own change.
