// A console program on the simulated PC for the run-time text-mode tests: prints its first
// argument, then each line read from standard input between brackets (taken in turn through
// std::cin and through the C stream stdin, which must see one input in order), then CP866 text,
// then the code set of the locale it chooses with setlocale(LC_ALL, "").
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>

#include <langinfo.h>

namespace {

bool read_c_line(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    return c != EOF || !line.empty();
}

} // namespace

int main(int, char** argv) {
    std::cout << argv[0] << "\n";
    std::string line;
    for (bool through_c = false; through_c ? read_c_line(line) : !!std::getline(std::cin, line);
         through_c = !through_c)
        std::cout << "[" << line << "]\n";
    std::cerr << "to error\n";
    std::cout << "\x8F\xE0\xA8\xA2\xA5\xE2" << std::endl;
    std::setlocale(LC_ALL, "");
    std::cout << "code set " << nl_langinfo(CODESET) << "\n";
    return 0;
}
