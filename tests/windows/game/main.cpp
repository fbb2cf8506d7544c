// The real window on the Win32 kit, in process: one application object
// set up as the game sets it up.
#include "Kit.h"
#include "Startup.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argv[0]);
    SetUpApplication();
    const int failed = RUN_ALL_TESTS();
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test selected\n");
        return 1;
    }
    return failed;
}
