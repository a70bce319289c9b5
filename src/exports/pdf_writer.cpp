// pdf_writer: filled in by its own change.
