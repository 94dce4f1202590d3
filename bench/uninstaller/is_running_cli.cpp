// vexo_is_running PROGRAM: exits 0 when a process of ours runs PROGRAM, 1 when none does, the
// uninstaller's running test from the command line.
#include <processes/ProcessTable.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexo_is_running PROGRAM\n");
        return 2;
    }
    char canonical[PATH_MAX];
    if (!realpath(argv[1], canonical))
        return 1;
    return ProcessTable().anyRunning(canonical) ? 0 : 1;
}
