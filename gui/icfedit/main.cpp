/*
 * Starts the editor GUI, with the icfedit resources registered for the run.
 */
#include "editor_start.h"

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icfedit);
    const int result = runGuiProgram(argc, argv, fileListEditor());
    Q_CLEANUP_RESOURCE(icfedit);
    return result;
}
