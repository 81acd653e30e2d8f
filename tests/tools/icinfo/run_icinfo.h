// Runs icinfo's command line in the test process and keeps what it wrote.
#ifndef TESTS_ICINFO_RUN_ICINFO_H
#define TESTS_ICINFO_RUN_ICINFO_H

#include <string>
#include <vector>

struct IcinfoRun {
    int status;
    std::string out;
    std::string err;
};

IcinfoRun run_icinfo_with(const std::vector<std::string>& arguments);

#endif
