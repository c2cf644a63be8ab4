// The market timing chart printout (function 3 of the module): a title line and the
// seven graphs of the last 238 market days up to end_date, printed for the printer kind
// of printer_code, while a small text screen says what is being plotted.
//
// Before anything is printed the printer's status is tested; on a printer error the
// user is asked to mend it ('Y' tests again) or to give up ('N' or Esc: nothing more is
// sent), with the reason the port gives above the question.  Esc between two graphs
// skips the rest, but the page is still ejected and the printer reset.  Printer errors
// while printing are not detected.
//
// Nothing is sent before the history is loaded (the LaserJet's page length of the
// printer check goes out with the page), so a printout without a history makes no file.
// Once the stream is out, the port is closed and the screen says where it went: the
// file with its size and how to see it (prnview FILE -o chart.pdf), or the command and
// how it ended, what went wrong, and with QOR_LPT1 unset how to reach a printer; then
// it waits for a key.
#pragma once

// 0, or the print loader's negative result (-1 the history cannot be opened: help
// message 1 is shown).
int chart_printout();
