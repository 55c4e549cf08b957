/*
 * Sends one query string and reads the terminal's input until the last answer is in or the time is
 * up, sorting the bytes into answers and typed keys. Each pass scans the whole buffer again from
 * its start, so the scanner keeps no state between calls, and an answer split over several reads
 * is recognised once its tail has arrived. The end finders report where an answer stops, and the
 * scan goes on from there.
 */
#include "terminal/palette_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace mirald::terminal {
namespace {

constexpr std::string_view palette_reply = "\x1b]4;255;";
constexpr std::string_view attributes_reply = "\x1b[?";

// The end of the OSC reply that starts at `from`, past its BEL or ST; npos
// while it has not come.
std::size_t osc_end(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == '\a') return i + 1;
    // An ESC that comes last, or that no backslash follows, ends the reply but is not consumed. If
    // it is the first half of an ST, the next scan of the longer buffer sees both bytes.
    if (bytes[i] == '\x1b') return i + 1 < bytes.size() && bytes[i + 1] == '\\' ? i + 2 : i;
  }
  return std::string_view::npos;
}

// Likewise for the device attributes: digits and semicolons, then 'c'.
std::size_t attributes_end(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == 'c') return i + 1;
    if ((bytes[i] < '0' || bytes[i] > '9') && bytes[i] != ';') return i;
  }
  return std::string_view::npos;
}

}  // namespace

const std::string_view palette_query = "\x1b]4;255;?\a\x1b[c";

PaletteReplies scan_palette_replies(std::string_view bytes) {
  PaletteReplies replies;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    const bool is_palette = rest.starts_with(palette_reply);
    const bool is_attributes = rest.starts_with(attributes_reply);
    if (!is_palette && !is_attributes) {
      // The beginning of an answer still on its way is not a key.
      if (palette_reply.starts_with(rest) || attributes_reply.starts_with(rest)) break;
      replies.other += bytes[i++];
      continue;
    }
    // The search begins past the prefix: from `i` itself, the prefix's own ESC would end the
    // answer at once and the loop would never advance.
    const std::size_t end = is_palette ? osc_end(bytes, i + palette_reply.size())
                                       : attributes_end(bytes, i + attributes_reply.size());
    if (end == std::string_view::npos) break;
    (is_palette ? replies.palette : replies.attributes) = true;
    i = end;
  }
  return replies;
}

PaletteReplies ask_palette(int input_fd, const std::function<bool(std::string_view)>& write,
                           std::chrono::milliseconds wait) {
  std::string bytes;
  if (!write(palette_query)) return {};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const PaletteReplies replies = scan_palette_replies(bytes);
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of ending early. Computed anew on
    // each turn, so interrupted polls do not lengthen the wait.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (replies.attributes || left.count() <= 0) return replies;
    pollfd fd{input_fd, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return replies;
    if (ready <= 0) continue;
    char buffer[256];
    const ssize_t n = read(input_fd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return replies;
    if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace mirald::terminal
