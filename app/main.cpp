// The entry point: one DiskApp, its content loaded, run until the user quits.

#include "app/DiskApp.h"

int main() {
    int exitCode = 1;
    {
        app::DiskApp disk(nullptr);
        if (disk.LoadContent())
            exitCode = disk.Run();
        // A disk that could not load has shown why; its destructor tears down what was built.
    }
    return exitCode;
}
