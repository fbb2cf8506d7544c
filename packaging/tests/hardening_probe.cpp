// Built with the flags of the whole build and only read by the package
// check, never run: a stack buffer (stack protector) filled by a call whose
// bound is known only at run time, which _FORTIFY_SOURCE turns into its
// checked variant __fgets_chk. The game's own code gives the compiler no
// call of that kind.
#include <cstdio>

int main(int argc, char**) {
    char line[16];
    if (std::fgets(line, 4 * argc, stdin))
        std::fputs(line, stdout);
    return 0;
}
