/*
 * Runs the registry list editor, with the icredit resources registered around the run.
 */
#include "editor_start.h"

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icredit);
    const int result = runGuiProgram(argc, argv, registryListEditor());
    Q_CLEANUP_RESOURCE(icredit);
    return result;
}
