// Helpers of the fuzz tests of the command: run lengths from the
// environment and a search of an answer for numbers that are not finite.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

namespace qevtest {

// A count from the environment (QEV_FUZZ_RUNS, QEV_FUZZ_SEED), or the fallback.
inline size_t env_count(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

// False, with the path of the first offender in `where`, when some number
// of `j` is not finite (or, unless `nulls` allows them, some value is null).
inline bool finite_everywhere(const nlohmann::json& j, std::string* where, bool nulls = false,
                              const std::string& path = "") {
  if (j.is_null() && !nulls) return *where = path + " is null", false;
  if (j.is_number_float() && !std::isfinite(j.get<double>())) return *where = path + " is not finite", false;
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!finite_everywhere(*it, where, nulls, path + "." + it.key())) return false;
  if (j.is_array())
    for (size_t i = 0; i < j.size(); ++i)
      if (!finite_everywhere(j[i], where, nulls, path + "[" + std::to_string(i) + "]")) return false;
  return true;
}

}  // namespace qevtest
