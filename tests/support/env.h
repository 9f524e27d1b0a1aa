#pragma once
// Setting and removing environment variables in tests, on POSIX and on Windows.
#include <cstdlib>
#include <string>

namespace zi516::testing_support {

inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable there
#else
  ::unsetenv(name);
#endif
}

}  // namespace zi516::testing_support
