/*
 * Looks a function's name up through its interrupt's table; an unknown interrupt or number gives
 * an empty view.
 */
#include "machine/service_names.h"

#include "machine/service_table.h"

namespace mirald {

std::string_view service_name(ServiceFunction call) {
  const ServiceTable* table = service_table(call.interrupt);
  const ServiceRow* row = table ? table->row(call.function) : nullptr;
  return row ? row->name : std::string_view{};
}

}  // namespace mirald
