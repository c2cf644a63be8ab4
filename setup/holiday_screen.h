// The holiday designation screen (job '2' of setup): the dates of the year on which
// the exchanges are closed, eight named holidays and two others, typed as MM/DD/YY.
// The table changes in memory field by field; an emptied field stores a negative day
// number, which every reader takes as no date.  The caller saves the table.
#pragma once

void edit_holidays();
