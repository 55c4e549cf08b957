#include "cli/web_server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace mirald::cli {
namespace {

// application/wasm is what WebAssembly.compileStreaming insists on. The
// server compresses text/* on the fly, at a cost of 100 ms for the
// engine's scripts and no gain on the loopback: they go as
// application/javascript with a charset, which it leaves as they are.
std::string content_type(const std::string& name) {
  const auto ends = [&](std::string_view end) { return name.ends_with(end); };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "application/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

}  // namespace

void serve_page(const std::vector<PageFile>& page, int port, std::ostream& out) {
  std::map<std::string, const PageFile*> by_path;
  for (const PageFile& file : page) by_path["/" + file.name] = &file;
  by_path["/"] = &page.front();

  httplib::Server server;
  // Headers and body go in separate writes; without this the second waits
  // for the browser's delayed acknowledgement, some 40 ms a file.
  server.set_tcp_nodelay(true);
  server.set_default_headers({{"Content-Security-Policy", std::string(page_policy)},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Cache-Control", "no-store"}});
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    const auto found = by_path.find(request.path);
    if (found == by_path.end()) {
      response.status = 404;
      return;
    }
    const PageFile& file = *found->second;
    response.set_content(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size(),
                         content_type(file.name));
  });

  // The signals are taken by one thread, which stops the server; every
  // thread the server starts inherits the blocked mask.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
  out << "http://127.0.0.1:" << bound << "/\n" << std::flush;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    server.stop();
  });
  server.listen_after_bind();
  // The server can end on its own too; the stopper then still waits.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

}  // namespace mirald::cli
