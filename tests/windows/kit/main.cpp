// The Win32 kit's tests: one application object for all of them, as the
// program has, at the scale this screen gives a window of the game's size.
#include "KitTest.h"

#include "Places.h"

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TApplication application("win32_kit_tests");
    application.SetTitle("ぱたもこ　テスト");
    application.FitScale({places::ClientWidth, places::ClientHeight});
    const int failed = RUN_ALL_TESTS();
    // A filter that selects nothing is a mistake of the caller, not a pass.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test selected\n");
        return 1;
    }
    return failed;
}
