// csv_export: filled in by its own change.
