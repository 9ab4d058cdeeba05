// The standard descriptors 0, 1 and 2 of a program that was started with one
// of them closed (`2>&-`): the first file that the program opens would take
// that number, and what it reads from standard input or writes to standard
// output or standard error would go to that file.
#pragma once

namespace sys {

// Opens /dev/null on each of the descriptors 0 to 2 that is closed, the other
// way round (standard input for writing, standard output and standard error
// for reading), so that they still fail as a closed descriptor does (EBADF)
// while no file can take them. Call it first thing in main(), before any
// other thread runs.
void hold_closed_standard_descriptors();

}  // namespace sys
