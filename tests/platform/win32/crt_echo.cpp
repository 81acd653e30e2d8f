// A console program on the simulated PC for the run-time text-mode tests: prints its first
// argument, then each line read from standard input between brackets, then CP866 text, then the
// code set of the locale it chooses with setlocale(LC_ALL, "").
#include <clocale>
#include <iostream>
#include <string>

#include <langinfo.h>

int main(int, char** argv) {
    std::cout << argv[0] << "\n";
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << "[" << line << "]\n";
    std::cerr << "to error\n";
    std::cout << "\x8F\xE0\xA8\xA2\xA5\xE2" << std::endl;
    std::setlocale(LC_ALL, "");
    std::cout << "code set " << nl_langinfo(CODESET) << "\n";
    return 0;
}
