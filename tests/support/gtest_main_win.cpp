// The tests' main on Windows: GoogleTest's own, with standard output in binary mode, so that its
// lines end in LF as CTest's test discovery reads them (the C runtime's text mode writes CR LF).
//
// Child processes must not keep the test's output open once the test has ended: CTest reads that pipe
// to its end before it takes the test as finished, so a child left running (after a failed assertion,
// say) would hold it up for good. Children get only the handles they are given (the test's own standard
// handles are not inherited), and every process the test starts runs in a job that ends with the test.
#include "platform/windows_api.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

void keep_standard_handles_to_this_process() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
}

// The job's handle is never closed: the system closes it when this process ends, which ends the rest.
void end_children_with_this_process() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) == 0 ||
        AssignProcessToJobObject(job, GetCurrentProcess()) == 0) {
        CloseHandle(job);
    }
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    keep_standard_handles_to_this_process();
    end_children_with_this_process();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
