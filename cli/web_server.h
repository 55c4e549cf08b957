// Serves a page on the loopback address only, until Ctrl-C.
#pragma once

#include <ostream>
#include <vector>

#include "cli/web_page.h"

namespace mirald::cli {

// Listens on 127.0.0.1 at `port` (0: a free one), writes the page's address
// to `out`, and answers GET and HEAD for the page's files until SIGINT or
// SIGTERM. Throws std::runtime_error when it cannot listen.
void serve_page(const std::vector<PageFile>& page, int port, std::ostream& out);

}  // namespace mirald::cli
