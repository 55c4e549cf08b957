/*
 * Routes a service call in three steps: the interrupt picks a table, the table says which register
 * holds the function number, and that number picks a row. The row's handler then gives the answer,
 * or the call counts as missing when there is none. Both lookups search in order and return
 * nullptr when nothing matches, which serve() accepts.
 */
#include "machine/service_table.h"

#include <algorithm>

namespace mirald {

std::uint16_t ServiceTable::function_of(const Regs& call) const {
  switch (select) {
    case Select::ah:
      // AX = 4C01h gives function 4Ch; AL stays an argument for the handler.
      return high(call.ax);
    case Select::ax:
      return call.ax;
    default:
      // Without a selector every call is function 0, so only a row numbered 0 can match.
      return 0;
  }
}

const ServiceRow* ServiceTable::row(std::uint16_t function) const {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const ServiceRow& r) { return r.function == function; });
  return found == rows.end() ? nullptr : &*found;
}

Input ServiceTable::input(const ServiceRow* row) const {
  return row && row->serve ? row->input : unprovided_input;
}

const ServiceTable* service_table(std::uint8_t interrupt) {
  // Holds addresses only, which are constants even though the tables are defined elsewhere.
  static constexpr const ServiceTable* tables[] = {&bios_video_table,   &bios_keyboard_table,
                                                   &bios_printer_table, &dos_end_table,
                                                   &dos_table,          &mouse_table};
  const auto found = std::find_if(std::begin(tables), std::end(tables),
                                  [&](const ServiceTable* t) { return t->interrupt == interrupt; });
  return found == std::end(tables) ? nullptr : *found;
}

Answer serve(Services& services, const ServiceTable* table, const ServiceRow* row, Regs& regs) {
  // No handler behind the vector: the call changes nothing.
  if (!table || (table->present && !table->present(services))) return Answer::done;
  if (row && row->serve) return row->serve(services, regs);
  if (table->unprovided) table->unprovided(regs);
  return Answer::missing;
}

Answer serve(Services& services, std::uint8_t interrupt, Regs& regs) {
  const ServiceTable* table = service_table(interrupt);
  return serve(services, table, table ? table->row(table->function_of(regs)) : nullptr, regs);
}

}  // namespace mirald
