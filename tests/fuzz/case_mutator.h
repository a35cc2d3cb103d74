// Case files for fuzzing the command: the bundled examples mutated at the
// level of their JSON values (special numbers, wrong types, keys given twice,
// deep nesting, control characters, lists of the wrong length) and of their
// bytes, and extreme but valid cases built from scratch (limits of every
// range, 64 components, traces). Deterministic for a seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevfuzz {

using Rng = std::mt19937_64;
using nlohmann::json;

inline double pick(Rng& rng, std::initializer_list<double> v) {
  return *(v.begin() + std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng));
}
inline size_t below(Rng& rng, size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
inline double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Numbers that break careless code, written as JSON can carry them (NaN and
// infinities as text that overflows a double).
inline std::string special_number_text(Rng& rng) {
  static const char* const texts[] = {"0", "-0.0", "1e-310", "4.9e-324", "1e308", "-1e308", "1e999", "-1e999",
                                      "1e-999", "2.2250738585072014e-308", "9007199254740993", "-1",
                                      "18446744073709551616", "1" /* placeholder for huge digits */};
  const size_t i = below(rng, std::size(texts));
  if (i == std::size(texts) - 1) return "1" + std::string(400, '0');
  return texts[i];
}

inline json special_value(Rng& rng) {
  switch (below(rng, 10)) {
    case 0: return nullptr;
    case 1: return true;
    case 2: return std::string("x\0y", 3);
    case 3: return json::array();
    case 4: return json::object();
    case 5: return std::string(300, 'A');
    case 6: return "\n\t\x7f\xff";
    case 7: return pick(rng, {0.0, -0.0, 1e-310, 1e308, -1e308, 5.0, 5000.0, 1e10, 1.0});
    case 8: return json::array({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});
    default: return -1;
  }
}

// Every value of a document, by address, for picking one to change.
inline void collect(json& j, std::vector<json*>& out) {
  out.push_back(&j);
  if (j.is_object() || j.is_array())
    for (auto& v : j) collect(v, out);
}

// One structural mutation of a parsed document; returns the text.
inline std::string mutate_values(json j, Rng& rng) {
  const int edits = 1 + static_cast<int>(below(rng, 3));
  std::vector<std::string> number_texts;  // special numbers spliced in as text
  for (int e = 0; e < edits; ++e) {
    std::vector<json*> all;
    collect(j, all);
    json* target = all[below(rng, all.size())];
    switch (below(rng, 8)) {
      case 0: *target = special_value(rng); break;
      case 1: {  // a number placeholder, replaced by special text below
        number_texts.push_back(special_number_text(rng));
        *target = "@@N" + std::to_string(number_texts.size() - 1) + "@@";
        break;
      }
      case 2:
        if (target->is_object() && !target->empty()) target->erase(target->begin());
        break;
      case 3:
        if (target->is_array() && !target->empty()) target->erase(target->size() - 1);
        else if (target->is_array()) target->push_back(1.0);
        break;
      case 4:
        if (target->is_array()) target->push_back(target->empty() ? json(0.5) : target->back());
        break;
      case 5:
        if (target->is_number()) *target = target->get<double>() * pick(rng, {-1.0, 1e6, 1e-6, 0.0, 2.0});
        break;
      case 6:
        if (target->is_object()) (*target)[pick(rng, {0, 1}) ? "T" : "unknown"] = 1.0;
        break;
      default: {  // nesting
        json deep = *target;
        for (int d = 0; d < 50; ++d) deep = json::array({deep});
        *target = deep;
        break;
      }
    }
  }
  std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
  for (size_t i = 0; i < number_texts.size(); ++i) {
    const std::string mark = "\"@@N" + std::to_string(i) + "@@\"";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, mark.size(), number_texts[i]);
  }
  return text;
}

// Byte-level mutations of a text: flips, cuts, duplicated keys, inserted
// bytes and very deep nesting.
inline std::string mutate_bytes(std::string text, Rng& rng) {
  switch (below(rng, 6)) {
    case 0:
      for (int i = 0; i < 4 && !text.empty(); ++i) text[below(rng, text.size())] = static_cast<char>(below(rng, 256));
      break;
    case 1: text.resize(below(rng, text.size() + 1)); break;
    case 2: {  // a key given twice: the first key of an object repeated
      const size_t at = text.find("{\"", below(rng, text.size()));
      if (at != std::string::npos) {
        const size_t end = text.find_first_of(",}", at);
        if (end != std::string::npos && text[end] == ',') text.insert(end + 1, text.substr(at + 1, end - at));
      }
      break;
    }
    case 3: text.insert(below(rng, text.size() + 1), std::string(1, '\0')); break;
    case 4: text = std::string(100000, '[') + text; break;
    default: text.insert(below(rng, text.size() + 1), pick(rng, {0, 1}) ? "\"\\u0000\"" : "1e999"); break;
  }
  return text;
}

// An extreme case that is valid: values at the edges of the documented
// ranges, up to 64 components, traces at the smallest accepted fraction.
inline json extreme_case(Rng& rng, const std::vector<std::string>& ids) {
  const size_t nc = pick(rng, {1, 2, 3, 64}) == 64 ? 64 : 1 + below(rng, 4);
  json comps = json::array(), flows = json::array();
  for (size_t i = 0; i < nc; ++i) {
    if (nc <= ids.size() && below(rng, 2)) {
      comps.push_back(ids[i]);
    } else {
      comps.push_back({{"id", "Z" + std::to_string(i)},
                       {"tc", pick(rng, {5.0, 150.0, 400.0, 5000.0})},
                       {"pc", pick(rng, {1e4, 4e6, 1e9})},
                       {"omega", pick(rng, {-1.0, 0.0, 0.3, 3.0})}});
    }
    flows.push_back(pick(rng, {0.0, 1.0, 1e-15, 1e-8, 1e8 / 64}));
  }
  if (flows[0].get<double>() == 0) flows[0] = 1.0;
  static const char* const models[] = {"ideal", "wilson", "peng-robinson", "constant-k"};
  json thermo = {{"model", models[below(rng, 4)]}};
  if (thermo["model"] == "constant-k") {
    thermo["k"] = json::array();
    for (size_t i = 0; i < nc; ++i) thermo["k"].push_back(pick(rng, {1e-12, 0.5, 1.0, 2.0, 1e12}));
  }
  const double t = pick(rng, {5.0, 50.0, 300.0, 5000.0}), p = pick(rng, {1.0, 1e5, 1e7, 1e10});
  json flash;
  switch (below(rng, 5)) {
    case 0: flash = {{"T", t}, {"P", p}}; break;
    case 1: flash = {{"P", p}, {"VF", pick(rng, {0.0, 1.0, 0.5, 1e-300})}}; break;
    case 2: flash = {{"T", t}, {"VF", pick(rng, {0.0, 1.0, 0.5})}}; break;
    case 3: flash = {{"P", p}, {"duty", pick(rng, {0.0, 1e7, -1e7})}}; break;
    default: flash = {{"T", t}, {"duty", pick(rng, {0.0, 1e9})}}; break;
  }
  flash["block"] = below(rng, 2) ? "general" : "two-phase";
  return {{"components", comps},
          {"thermo", thermo},
          {"feed", {{"flows", flows}, {"T", pick(rng, {5.0, 300.0, 5000.0})}, {"P", p}}},
          {"flash", flash},
          {"solver", {{"max_iterations", 1 + below(rng, 60)}}}};
}

}  // namespace qevfuzz
