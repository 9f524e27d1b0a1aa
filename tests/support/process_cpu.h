#pragma once
// The processor time this process has used so far (all its threads): how a test tells a
// thread that blocks from one that polls.
#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace testing_support {

inline std::chrono::microseconds ProcessCpuTime() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return std::chrono::microseconds((ticks(kernel) + ticks(user)) / 10);  // 100 ns units
#else
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_nsec / 1000);
#endif
}

// The processor time the process uses while `wait` runs.
template <class F>
std::chrono::microseconds ProcessCpuDuring(F&& wait) {
  const auto before = ProcessCpuTime();
  wait();
  return ProcessCpuTime() - before;
}

}  // namespace testing_support
