// Corvane: the record collector daemon.
#include <cstdio>
#include <exception>

#include "collector/corvane_daemon.h"

int main(int argc, char** argv) {
    try {
        return CorvaneMain(argc, argv);
    } catch (const std::exception& e) {
        fprintf(stderr, "Corvane: %s\n", e.what());
    } catch (...) {
        fprintf(stderr, "Corvane: unexpected failure\n");
    }
    return 1;
}
