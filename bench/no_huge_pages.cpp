// no_huge_pages.cpp - bench_no_huge_pages PROGRAM [ARGS...]: runs PROGRAM with
// transparent huge pages turned off for it (PR_SET_THP_DISABLE, kept across
// exec), so the benchmark can show what a program's heap advice is worth.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_no_huge_pages PROGRAM [ARGS...]\n");
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::fprintf(stderr, "bench_no_huge_pages: cannot turn huge pages off: %s\n",
                     std::strerror(errno));
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "bench_no_huge_pages: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
