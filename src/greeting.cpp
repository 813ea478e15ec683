// greeting: writes one fixed greeting line, then waits for one character of input.
//
// The program's whole behaviour is this one straight pass through main. It
// deliberately examines no result: if standard output cannot be written, the
// greeting is lost, the wait still happens and the status is still 0. There is
// no message for such a failure because the program has nothing to report it
// on, and standard error stays untouched.
// Its SIGPIPE is there on POSIX systems alone, and used only where it is.
#include <signal.h>  // IWYU pragma: keep
#include <stdio.h>

int main()
{
#ifdef SIGPIPE
    // Where writes to a pipe whose reader has gone raise SIGPIPE (POSIX), the
    // default action would kill the program at its first write, or at exit
    // when the buffered greeting is flushed. Ignoring the signal turns that
    // into an ordinary failed write, as on Windows, so the program still
    // waits for its character and still ends with status 0.
    (void)signal(SIGPIPE, SIG_IGN);
#endif
    // Two separate writes, each text its own format; neither holds a
    // conversion. The line feed ending the second one makes the whole line
    // visible on a terminal before the wait, with no explicit flush.
    printf(" Greetings,   ");
    printf(" Tavnido! \n");
    // One character, or end of input, ends the wait; which one is irrelevant.
    (void)getchar();
    return 0;
}
