// Test entry point: usage is greeting_tests [gtest options] [command to test...].
#include <gtest/gtest.h>
#include <signal.h>

#include "harness/child_process.hpp"
#include "harness/program.hpp"

int main(int argc, char** argv)
{
    harness::ensure_standard_descriptors();
    // Writing to a child that has already ended must fail, not kill the harness.
    (void)signal(SIGPIPE, SIG_IGN);
    // An interrupted run, or one that ends, leaves no process of its own.
    harness::end_descendants_on_interrupt();
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) harness::set_command({argv + 1, argv + argc});
    const int status = RUN_ALL_TESTS();
    harness::end_descendants();
    return status;
}
