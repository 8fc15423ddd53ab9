/*
 * Passes the process's command line to runApplication and returns its status as the exit code.
 */
#include "ui/shell/application.h"

int main(int argc, char* argv[]) {
    return vrix::runApplication(argc, argv);
}
