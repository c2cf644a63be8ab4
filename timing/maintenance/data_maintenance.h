// Data maintenance: function 2 of the market-timing module.  The user types or corrects
// one market day at a time in the market history file KEL.HST: the high, low and close
// of the Dow Jones Industrial Average, the NYSE Composite Index and the S&P 500 Index,
// and the NYSE advancing, declining and unchanged issues with their volumes and the
// issues making new highs and new lows.
//
// The screen asks for a date (up to the end date the module was started with), shows
// that day's figures and lets the user move through the seventeen fields; leaving the
// last field, or Esc, stores the day, and the date prompt offers the next market day.
// Esc on the date prompt ends the function and raises the history's last date.
#pragma once

// The whole function; it returns when the user leaves the date prompt with Esc, or at
// once (after help message 1) when the history file cannot be opened.
void data_maintenance();
