#pragma once

#include "reports/ReportLayout.h"

class QPrinter;

// Paints every page on a printer (or the preview's printer), one sheet each. The printer is set to
// A4 portrait, whole sheet. False when the printer could not start, take a page or finish the job.
bool PrintReport(QPrinter &printer, const ReportLayout &layout);
