// qev props: the reference host's property services evaluated at the states
// of a query, each state reported with whether its values can be trusted.
#pragma once

#include "command_line.h"

namespace qevcli {

// Exit status 0 when every state is sound, 1 when one is not (a service
// flagged an error, a value is not finite, or the values are not those of a
// stable phase); the InputError of a bad query propagates.
int run_props(const Options& o);

}  // namespace qevcli
