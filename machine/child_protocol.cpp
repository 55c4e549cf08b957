/*
 * Turns each message struct into bytes and back, field by field, in an order that an encode and
 * its decode must share. Each encode begins with start, whose kind byte open checks and skips
 * before the fields are read. A Run or Done ends in tagged device sections: put_devices writes one
 * for each pointer that is set, and get_devices takes them in any order but insists on exactly the
 * set its caller passed. Devices load as their sections come, so a WireError late in a message
 * finds the earlier ones already overwritten.
 */
#include "machine/child_protocol.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

namespace mirald::child {
namespace {

// The values travel in the message and index the arrays in get_devices, where slot 0 stays unused.
// `sections` must equal the last value: it bounds the tags accepted and sizes those arrays.
enum class Section : std::uint8_t { keyboard = 1, mouse, printer, video, missing, disk };
constexpr int sections = 6;

// A one-byte count, then three bytes an entry: two functions take 1 + 2 * 3 = 7 bytes. load must
// read the same widths in the same order.
void save(const std::vector<ServiceFunction>& missing, WireOut& out) {
  out.put(missing.size(), 1);
  for (const ServiceFunction& call : missing) {
    out.put(call.interrupt, 1);
    out.put(call.function, 2);
  }
}

void load(std::vector<ServiceFunction>& missing, WireIn& in) {
  // Bounded before the loop, so that a false count cannot make the list grow past
  // max_missing_services.
  const std::uint64_t count = in.get(1, 0, max_missing_services);
  missing.clear();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto interrupt = static_cast<std::uint8_t>(in.get(1));
    missing.push_back({interrupt, static_cast<std::uint16_t>(in.get(2))});
  }
}

// A file name the disk notes carry: an 8.3 name, or one with a backup's
// number after it.
constexpr std::size_t max_note_name = 64;

void save(const DiskNotes& notes, WireOut& out) {
  out.put(notes.refused.size(), 1);
  for (const std::string& name : notes.refused) out.put(name);
  out.put(notes.more_refused, 4);
  out.put(notes.backups.size(), 1);
  for (const DiskNotes::Backup& backup : notes.backups) {
    out.put(backup.file);
    out.put(backup.kept);
  }
}

void load(DiskNotes& notes, WireIn& in) {
  // Names and counts from an earlier message must not mix with this one's.
  notes = {};
  const std::uint64_t refused = in.get(1, 0, DiskNotes::max_refused);
  for (std::uint64_t i = 0; i < refused; ++i)
    notes.refused.emplace_back(in.get_string(max_note_name));
  notes.more_refused = static_cast<std::uint32_t>(in.get(4));
  // The same bound as for refused names, because DosFiles::keep_aside stops making backups at
  // max_refused too.
  const std::uint64_t backups = in.get(1, 0, DiskNotes::max_refused);
  for (std::uint64_t i = 0; i < backups; ++i) {
    std::string file(in.get_string(max_note_name));
    notes.backups.push_back({std::move(file), std::string(in.get_string(max_note_name))});
  }
}

template <typename Device>
void put_section(WireOut& out, Section section, const Device* device) {
  if (!device) return;
  out.put(static_cast<std::uint8_t>(section), 1);
  out.put_sized([device](WireOut& body) {
    // A device with its own save member uses it; the missing functions and the disk notes fall to
    // the overloads above. Those must stay declared before this template: DiskNotes belongs to the
    // outer namespace, so lookup by argument type would not find them here.
    if constexpr (requires { device->save(body); })
      device->save(body);
    else
      save(*device, body);
  });
}

void put_devices(WireOut& out, const Devices& devices) {
  put_section(out, Section::keyboard, devices.keyboard);
  put_section(out, Section::mouse, devices.mouse);
  put_section(out, Section::printer, devices.printer);
  put_section(out, Section::video, devices.video);
  put_section(out, Section::missing, devices.missing);
  put_section(out, Section::disk, devices.disk);
}

template <typename Device>
void load_section(std::string_view body, Device* device) {
  // A null pointer is how the caller says that this kind of message has no such section.
  if (!device) throw WireError("a section that this message does not carry");
  WireIn in({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  if constexpr (requires { device->load(in); })
    device->load(in);
  else
    load(*device, in);
  // The device must have used up its whole body; its fields cannot run on into the next section
  // either, as the reader covers this body alone.
  in.end();
}

// The sections to the end of the message, each into its device: every
// device given, and no other, once.
void get_devices(WireIn& in, const Devices& devices) {
  bool seen[sections + 1] = {};
  while (!in.at_end()) {
    // The range is checked before the tag is used as an index, and it leaves only values that the
    // switch handles.
    const auto tag = static_cast<int>(in.get(1, 1, sections));
    // Without this a second section would silently replace the state just loaded.
    if (seen[tag]) throw WireError("a section twice");
    seen[tag] = true;
    const std::string_view body = in.get_string(max_message);
    switch (static_cast<Section>(tag)) {
      case Section::keyboard:
        load_section(body, devices.keyboard);
        break;
      case Section::mouse:
        load_section(body, devices.mouse);
        break;
      case Section::printer:
        load_section(body, devices.printer);
        break;
      case Section::video:
        load_section(body, devices.video);
        break;
      case Section::missing:
        load_section(body, devices.missing);
        break;
      case Section::disk:
        load_section(body, devices.disk);
        break;
    }
  }
  // A section too many has already thrown in load_section, so a difference here means one is
  // absent. With keyboard, mouse and printer given, slots 1, 2 and 3 are true; a message with tags
  // 1 and 3 leaves seen[2] false and is refused.
  const bool given[sections + 1] = {false,
                                    devices.keyboard != nullptr,
                                    devices.mouse != nullptr,
                                    devices.printer != nullptr,
                                    devices.video != nullptr,
                                    devices.missing != nullptr,
                                    devices.disk != nullptr};
  if (!std::equal(std::begin(seen), std::end(seen), std::begin(given)))
    throw WireError("a section missing");
}

WireOut start(Kind kind) {
  WireOut out(max_message);
  out.put(static_cast<std::uint8_t>(kind), 1);
  return out;
}

WireIn open(std::span<const std::uint8_t> message, Kind kind) {
  // kind_of has its own reader, so the one made below starts again at the first byte and must step
  // over the kind to reach the fields.
  if (kind_of(message) != kind) throw WireError("a message out of turn");
  WireIn in(message);
  in.get(1);
  return in;
}

// Cuts to the bound that the decodes put on get_text, so that a long reason is shortened rather
// than refused: of 2100 bytes the first 2048 go out. The result is a view into `text`.
std::string_view clipped(std::string_view text) { return text.substr(0, max_text); }

}  // namespace

Kind kind_of(std::span<const std::uint8_t> message) {
  if (message.size() > max_message) throw WireError("a message past its bound");
  WireIn in(message);
  return static_cast<Kind>(
      in.get(1, static_cast<std::uint8_t>(Kind::ready), static_cast<std::uint8_t>(Kind::done)));
}

Message encode(const Ready& ready) {
  WireOut out = start(Kind::ready);
  out.put(clipped(ready.confinement));
  out.put(clipped(ready.missing));
  return std::move(out).take();
}

Ready decode_ready(std::span<const std::uint8_t> message) {
  WireIn in = open(message, Kind::ready);
  Ready ready;
  ready.confinement = in.get_text(max_text);
  ready.missing = in.get_text(max_text);
  in.end();
  return ready;
}

Message encode(const Refused& refused) {
  WireOut out = start(Kind::refused);
  out.put(static_cast<std::uint8_t>(refused.why), 1);
  out.put(clipped(refused.reason));
  return std::move(out).take();
}

Refused decode_refused(std::span<const std::uint8_t> message) {
  WireIn in = open(message, Kind::refused);
  Refused refused;
  // `failure` must stay the last Refusal, or this bound must move with it.
  refused.why = static_cast<Refusal>(in.get(1, static_cast<std::uint8_t>(Refusal::bad_image),
                                            static_cast<std::uint8_t>(Refusal::failure)));
  refused.reason = in.get_text(max_text);
  in.end();
  return refused;
}

Message encode(const Run& run, const Devices& devices) {
  WireOut out = start(Kind::run);
  out.put(run.max_blocks, 8);
  // Cast to unsigned, -1 would become 2^64 - 1, which decode_run refuses; a negative time
  // therefore goes out as 0.
  out.put(static_cast<std::uint64_t>(std::max<std::int64_t>(run.max_time.count(), 0)), 8);
  put_devices(out, devices);
  return std::move(out).take();
}

Run decode_run(std::span<const std::uint8_t> message, const Devices& devices) {
  WireIn in = open(message, Kind::run);
  Run run;
  run.max_blocks = in.get(8);
  // The upper bound keeps the cast to a signed count below from turning negative.
  const auto nanoseconds = in.get(8, 0, std::chrono::nanoseconds::max().count());
  run.max_time = std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
  // This reads to the end of the message, so no in.end() follows, and any new field must come
  // before the sections.
  get_devices(in, devices);
  return run;
}

Message encode(const Printed& printed) {
  WireOut out = start(Kind::printed);
  // Not clipped, as losing printer output would matter: the caller's bytes must fit in max_message
  // along with the kind and their size.
  out.put(printed.bytes);
  return std::move(out).take();
}

Printed decode_printed(std::span<const std::uint8_t> message) {
  WireIn in = open(message, Kind::printed);
  // Copied out of the view, so that the result may outlive the message.
  Printed printed{std::string(in.get_string(max_message))};
  in.end();
  return printed;
}

Message encode(const Done& done, const Devices& devices) {
  WireOut out = start(Kind::done);
  out.put(static_cast<std::uint8_t>(done.stop), 1);
  out.put_bool(done.ended);
  out.put(clipped(done.crash_message));
  put_devices(out, devices);
  return std::move(out).take();
}

Done decode_done(std::span<const std::uint8_t> message, const Devices& devices) {
  WireIn in = open(message, Kind::done);
  Done done;
  // A Stop above `idle` is refused, so a value added after it needs this bound moved.
  done.stop = static_cast<Stop>(in.get(1, 0, static_cast<std::uint8_t>(Stop::idle)));
  done.ended = in.get_bool();
  done.crash_message = in.get_text(max_text);
  get_devices(in, devices);
  return done;
}

}  // namespace mirald::child
