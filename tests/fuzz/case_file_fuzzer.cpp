// libFuzzer target (make fuzz, clang only): the case-file and property-query
// reader on arbitrary bytes. Every fault of the input must come out as an
// InputError; any other exception, a crash or a sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "case_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const nlohmann::json j = qevcli::parse_json_text(text, "fuzz.json");
    try {
      (void)qevcli::parse_case(j);
    } catch (const qevcli::InputError&) {
    }
    try {
      (void)qevcli::parse_props_query(j);
    } catch (const qevcli::InputError&) {
    }
  } catch (const qevcli::InputError&) {
  }
  return 0;
}
