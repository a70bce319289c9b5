// pdf_report: filled in by its own change.
