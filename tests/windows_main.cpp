// The test programs' main on Windows. GoogleTest starts a thread there in
// each program, to see the main thread end. Under wine, a program that ends
// while such a thread is still being set up is killed by SIGSEGV, which a
// short test on a busy machine does. So main returns only once every other
// thread of the program has been set up: the loader then calls the callback
// below in it, before the thread's own code.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

// Counted by the threads themselves, so it cannot live on main's stack.
LONG threads_set_up = 0;

void NTAPI thread_set_up(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&threads_set_up);
}

// The program's threads besides the one asking, or -1 where they cannot be
// listed.
long other_threads()
{
    const HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (list == INVALID_HANDLE_VALUE)
        return -1;
    long count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(list, &entry); more; more = Thread32Next(list, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
            entry.th32ThreadID != GetCurrentThreadId())
            ++count;
    CloseHandle(list);
    return count;
}

}  // namespace

// The C runtime calls the callbacks it finds in this section for each new
// thread.
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK orvalinth_thread_set_up = thread_set_up;

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // At most ten seconds, should a thread never be set up.
    for (int waited = 0; waited < 10000; waited += 10) {
        const long others = other_threads();
        if (others < 0 || InterlockedCompareExchange(&threads_set_up, 0, 0) >= others)
            break;
        Sleep(10);
    }
    return status;
}
