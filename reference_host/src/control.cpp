// Start-up, reset and the backend switch of the reference host.
#include <cstdio>

#include "refhost/backend.h"
#include "refhost/control.h"
#include "refhost/plib.h"
#include "refhost/scripted.h"
#include "refhost_internal.h"

namespace refhost {
namespace {

PropertyBackend* current = nullptr;

struct StartUp {
  StartUp() {
    detail::reset_shared_data();
    detail::reset_arenas();
    detail::reset_diagnostics();
    set_diag_capture(false);  // a host program sees its messages on stderr
  }
} start_up;

}  // namespace

ScriptedBackend& scripted() {
  static ScriptedBackend instance;
  return instance;
}

PropertyBackend& backend() { return current ? *current : scripted(); }
void set_backend(PropertyBackend* b) { current = b; }

void reset() {
  detail::reset_shared_data();
  detail::reset_arenas();
  detail::reset_diagnostics();
  detail::reset_stream_record();
  set_plib(nullptr);  // the model library, its context closed
  reset_plib_context();
  ScriptedBackend& s = scripted();
  s.reply = nullptr;
  s.constant = Reply{};
  s.record = true;
  s.clear();
  s.flash_result = ScriptedFlash{};
  s.flash_ext_result = ScriptedFlashExt{};
  s.water = 0;
}

}  // namespace refhost
