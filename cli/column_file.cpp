/*
 * Reads a column unit of a flowsheet from its JSON object into a UnitSpec: the stream names go to
 * its inlets and outlets, the rest to a ColumnSpec. Each value passes through a small checker that
 * is handed the value's path, so a fault is thrown as an InputError naming the exact field.
 * Objects inside the arrays go through Fields, which refuses unknown names before anything is
 * read. The order in which read_column lists the streams is what column_stream_field relies on to
 * lead from a stream's index back to its field.
 */
#include "column_file.h"

#include "quantity.h"

#include <cctype>
#include <cmath>
#include <set>

namespace qevcli {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& field, const std::string& what) { throw InputError(field + ": " + what); }

double number(const json& v, const std::string& field) { return read_number(v, field); }

// Refuses an empty string as well as other types, so a name that gets through has at least one
// character.
std::string text(const json& v, const std::string& field) {
  if (!v.is_string() || v.get<std::string>().empty()) fail(field, std::string("expected a name, found ") + type_name(v));
  return v.get<std::string>();
}

// Only the type is checked here: 3 passes, while 3.0 is refused because JSON holds it as a
// floating-point number.
int64_t stage_number(const json& v, const std::string& field) {
  if (!v.is_number_integer()) fail(field, std::string("expected a stage number, found ") + type_name(v));
  return v.get<int64_t>();
}

// An object whose fields are read one by one; any other is unknown.
class Fields {
 public:
  // The object test comes first because the loop needs keys, which an array or a plain value
  // lacks. Only a reference to `j` is kept, so the JSON must outlive this object.
  Fields(const json& j, std::string path, std::set<std::string> known) : j_(j), path_(std::move(path)), known_(std::move(known)) {
    if (!j.is_object()) fail(path_, std::string("expected an object, found ") + type_name(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!known_.count(it.key())) fail(field(it.key()), "unknown field");
  }
  std::string field(const std::string& key) const { return path_ + "." + key; }
  // Null means the key is absent. A key present with a JSON null is still found, and is left to
  // the value's reader to judge.
  const json* find(const std::string& key) const {
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& need(const std::string& key) const {
    const json* v = find(key);
    if (!v) fail(field(key), "missing");
    return *v;
  }

 private:
  const json& j_;
  std::string path_;
  std::set<std::string> known_;
};

// Hands back the same array by reference, so the check can wrap a lookup; an empty array passes.
const json& array(const json& v, const std::string& field, const char* of) {
  if (!v.is_array()) fail(field, std::string("expected an array of ") + of + ", found " + type_name(v));
  return v;
}

}  // namespace

// These are the top-level keys that read_column looks up; a field added there belongs here too.
const std::vector<std::string>& column_fields() {
  static const std::vector<std::string> f = {"stages",      "condenser", "reboiler",   "top_pressure",
                                             "pressure_drop", "feeds",   "distillate", "bottoms",
                                             "side_draws",  "specifications"};
  return f;
}

// Inlets are appended and outlets replaced, so `s` should come with no inlets, or feed_stages
// would no longer line up with them. A fault part way leaves the streams already changed but
// s.column unset.
void read_column(const json& j, const std::string& field, UnitSpec& s) {
  auto at = [&](const std::string& key) { return field + "." + key; };
  auto need = [&](const std::string& key) -> const json& {
    auto it = j.find(key);
    if (it == j.end()) fail(at(key), "missing");
    return *it;
  };
  // Optional fields that are absent keep the defaults ColumnSpec gives them.
  ColumnSpec c;
  c.stages = stage_number(need("stages"), at("stages"));
  if (auto it = j.find("condenser"); it != j.end()) {
    const std::string v = text(*it, at("condenser"));
    if (v == "total") c.condenser = Condenser::total;
    else if (v == "partial") c.condenser = Condenser::partial;
    else if (v == "none") c.condenser = Condenser::none;
    else fail(at("condenser"), "unknown condenser \"" + v + "\" (total, partial, none)");
  }
  if (auto it = j.find("reboiler"); it != j.end()) {
    const std::string v = text(*it, at("reboiler"));
    // "kettle" is accepted but sets nothing, leaving the default in place.
    if (v == "none") c.reboiler = false;
    else if (v != "kettle") fail(at("reboiler"), "unknown reboiler \"" + v + "\" (kettle, none)");
  }
  c.top_pressure = read_within(need("top_pressure"), at("top_pressure"), kPressureRange);
  if (auto it = j.find("pressure_drop"); it != j.end()) c.pressure_drop = read_in(*it, at("pressure_drop"), "Pa");

  const json& feeds = array(need("feeds"), at("feeds"), "feeds");
  if (feeds.empty()) fail(at("feeds"), "a column needs at least one feed");
  for (size_t k = 0; k < feeds.size(); ++k) {
    const std::string f = at("feeds") + "[" + std::to_string(k) + "]";
    Fields o(feeds[k], f, {"stream", "stage"});
    s.inlets.push_back(text(o.need("stream"), o.field("stream")));
    // Pushed together with the stream name, so feed_stages[k] is the stage of inlets[k].
    c.feed_stages.push_back(stage_number(o.need("stage"), o.field("stage")));
  }
  // Distillate is outlet 0 and bottoms outlet 1; side draw k follows as outlet k + 2.
  // column_stream_field counts on this order.
  s.outlets = {text(need("distillate"), at("distillate")), text(need("bottoms"), at("bottoms"))};
  if (auto it = j.find("side_draws"); it != j.end()) {
    const json& draws = array(*it, at("side_draws"), "side draws");
    for (size_t k = 0; k < draws.size(); ++k) {
      const std::string f = at("side_draws") + "[" + std::to_string(k) + "]";
      Fields o(draws[k], f, {"stream", "stage", "phase", "rate", "fraction"});
      ColumnDrawSpec d;
      // The path is kept with the draw, so that it can still be named once the JSON is gone.
      d.field = f;
      d.stream = text(o.need("stream"), o.field("stream"));
      d.stage = stage_number(o.need("stage"), o.field("stage"));
      const std::string phase = text(o.need("phase"), o.field("phase"));
      if (phase != "liquid" && phase != "vapour") fail(o.field("phase"), "unknown phase \"" + phase + "\" (liquid, vapour)");
      d.vapour = phase == "vapour";
      if (const json* r = o.find("rate")) d.rate = read_in(*r, o.field("rate"), "kmol/s");
      if (const json* r = o.find("fraction")) d.fraction = number(*r, o.field("fraction"));
      // One of the two is enough, and when both are given both are stored.
      if (!d.rate && !d.fraction) fail(o.field("rate"), "missing (give a rate in kmol/s or a fraction of the phase)");
      s.outlets.push_back(d.stream);
      c.draws.push_back(d);
    }
  }
  const json& specs = array(need("specifications"), at("specifications"), "column specifications");
  for (size_t k = 0; k < specs.size(); ++k) {
    const std::string f = at("specifications") + "[" + std::to_string(k) + "]";
    Fields o(specs[k], f, {"quantity", "value", "product", "component"});
    ColumnSpecItem item;
    item.field = f;
    item.quantity = text(o.need("quantity"), o.field("quantity"));
    // The quantity has to be read first, since it decides the unit in which the value is read.
    item.value = read_in(o.need("value"), o.field("value"), si_unit_of_quantity(item.quantity));
    // These two quantities must name both a product and a component; for any other quantity either
    // name is refused below, so that it is not silently ignored.
    const bool composition = item.quantity == "mole_fraction" || item.quantity == "recovery";
    if (const json* p = o.find("product")) item.product = text(*p, o.field("product"));
    else if (composition) fail(o.field("product"), "missing (distillate or bottoms)");
    if (const json* cmp = o.find("component")) {
      item.component = text(*cmp, o.field("component"));
      // Component names are stored in capitals, so "n-hexane" becomes "N-HEXANE". The cast to
      // unsigned char is needed because toupper is undefined for negative values.
      for (char& ch : item.component) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    } else if (composition) {
      fail(o.field("component"), "missing");
    }
    if (!composition && (o.find("product") || o.find("component")))
      fail(o.field(o.find("product") ? "product" : "component"), "only a mole_fraction or recovery names a product");
    c.specs.push_back(item);
  }
  s.column = c;
}

// Builds the same paths read_column uses in its own messages, provided s.field holds the path it
// was given. Outlet 3, for example, is side draw 1 and gives ".side_draws[1].stream" after that
// path.
std::string column_stream_field(const UnitSpec& s, bool inlet, size_t k) {
  if (inlet) return s.field + ".feeds[" + std::to_string(k) + "].stream";
  if (k == 0) return s.field + ".distillate";
  if (k == 1) return s.field + ".bottoms";
  return s.field + ".side_draws[" + std::to_string(k - 2) + "].stream";
}

}  // namespace qevcli
