// A program on the simulated PC for the start-up tests: prints LANGUAGE as its start-up left it,
// then each argument from argv[1] on, a line each. Built once with the console start-up and once
// with the GUI start-up.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* language = std::getenv("LANGUAGE");
    std::printf("%s\n", language ? language : "(unset)");
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
