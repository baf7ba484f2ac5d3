// SPDX-License-Identifier: MIT
// The program's cursor reader: reads the file named by its one argument and
// writes the answer (cursor_file_read.h) to standard output, a pipe to the
// program. The program waits for that only so long; a read that never
// returns (a dead network share) leaves this process behind, not the program.

#include <unistd.h>

#include "platform/cursor_file_read.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    // The program reaps this first process at once; the read goes on in a
    // child that nobody waits for, and init reaps it whenever it ends.
    const pid_t child = ::fork();
    if (child != 0) ::_exit(child < 0 ? 1 : 0);
    const platform::AniFileBytes read = platform::ReadAniFileBytes(argv[1]);
    return platform::WriteAniFileAnswer(STDOUT_FILENO, read) ? 0 : 1;
}
