/*
 * Runs the device information viewer with its resources registered around the run.
 */
#include "viewer_start.h"

int main(int argc, char* argv[]) {
    Q_INIT_RESOURCE(icinfo_gui);
    const int result = runGuiProgram(argc, argv, deviceInformationViewer());
    Q_CLEANUP_RESOURCE(icinfo_gui);
    return result;
}
