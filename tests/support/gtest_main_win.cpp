// The tests' main on Windows: GoogleTest's own, with standard output in binary mode, so that its
// lines end in LF as CTest's test discovery reads them (the C runtime's text mode writes CR LF).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
