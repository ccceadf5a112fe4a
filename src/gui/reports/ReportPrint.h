#pragma once

class PreviewPages;
class QPrinter;

// Lays out the pages not laid out yet and paints every page on a printer, one sheet each, the
// sheet's corner at the paper's. False when the printer could not start, take a page or finish
// the job.
bool PrintReport(QPrinter &printer, PreviewPages &pages);
