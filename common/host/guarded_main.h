// A program's edge.  Every program and tool runs its body through guarded_main, so that
// what the standard library throws and nothing inside caught (a file system error on a
// link loop or a folder that cannot be searched, a stream that fails, memory that runs
// out) ends the program the way every other failure does: the display closed, so the
// terminal is itself again, one line on standard error naming the program and, where
// the error names one, the file, and status 1.  Never an abort.
#pragma once

#include <exception>
#include <string>

// Runs body(argc, argv) and gives its status.
int guarded_main(const char* program, int (*body)(int argc, char** argv), int argc, char** argv);

// The line for an exception that reached the edge: "PROGRAM: FILE: REASON" for a file
// system error, "PROGRAM: REASON" for the others.
std::string edge_failure_line(const char* program, const std::exception& error);
