/* Windows process start-up: the program's entry point in place of mingw-w64's.
 *
 * mingw-w64's own start-up code (crt2.o and libmingw32) imports a score of
 * KERNEL32.dll functions for thread-local storage, critical sections and
 * exception filters, none of which this program uses. This start-up asks the
 * system C runtime, msvcrt.dll, for everything instead, so the executable
 * imports from that one library and runs on a stock Windows with nothing
 * installed beside it. It does what the runtime's own start-up does for a
 * console program: mark the process as one, fetch the argument count, vector
 * and environment, call main with them, and hand its result to exit, which
 * flushes standard output and ends the process.
 */
#include <stdlib.h>

/* From msvcrt.dll; declared here because mingw-w64 keeps them in internal headers. */
typedef struct {
    /* cppcheck-suppress unusedStructMember ; read by msvcrt.dll */
    int newmode;
} greeting_startupinfo;

int __cdecl __getmainargs(int* argc, char*** argv, char*** envp, int expand_wildcards,
                          greeting_startupinfo* info);
void __cdecl __set_app_type(int type);

enum { console_app = 1 };

/* The standard three-argument form: with the cdecl convention a main defined
 * with fewer parameters simply leaves the rest unread. */
int main(int argc, char** argv, char** envp);

/* gcc's main calls __main to run static constructors, which normally comes
 * from libgcc and the start files; the program has no constructors. */
void __main(void);
void __main(void) {}

/* Windows enters with the stack aligned to 4 bytes only. */
__attribute__((force_align_arg_pointer, noreturn)) void mainCRTStartup(void);

void mainCRTStartup(void)
{
    int argc = 0;
    char** argv = NULL;
    char** envp = NULL;
    greeting_startupinfo info = {0};

    __set_app_type(console_app);
    /* Arguments are passed through as typed: no wildcard expansion. The
     * result is not examined, like everything else the program calls: main
     * reads none of what it fills in. */
    __getmainargs(&argc, &argv, &envp, 0, &info);
    exit(main(argc, argv, envp));
}
