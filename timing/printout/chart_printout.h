// The market timing chart printout (function 3 of the module): a title line and the
// seven graphs of the last 238 market days up to end_date, printed for the printer kind
// of printer_code, while a small text screen says what is being plotted.
//
// Before anything is printed the printer's status is tested; on a printer error the
// user is asked to mend it ('Y' tests again) or to give up ('N' or Esc: nothing more is
// sent).  Esc between two graphs skips the rest, but the page is still ejected and the
// printer reset.  Printer errors while printing are not detected.
#pragma once

// 0, or the print loader's negative result (-1 the history cannot be opened: help
// message 1 is shown).
int chart_printout();
