#include "machine/pc_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "machine/child_protocol.h"
#include "text/visible_text.h"

namespace mirald {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int channel_fd = 3;
// What the parent's video state looks into: the first megabyte, where the
// screen buffers lie.
constexpr std::size_t video_memory = 0x100000;
// How often the parent looks at the child's memory while it runs.
constexpr auto watch_interval = std::chrono::milliseconds(100);
// A run may overstay its time by this much before the child counts as hung:
// the engine looks at the clock between blocks only.
constexpr auto hang_grace = std::chrono::seconds(5);
// The time of a run given none.
constexpr auto untimed_run = std::chrono::seconds(60);

bool send_message(int fd, const child::Message& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool receive_message(int fd, std::vector<std::uint8_t>& message) {
  message.resize(child::max_message);
  for (;;) {
    const ssize_t n = ::recv(fd, message.data(), message.size(), MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || static_cast<std::size_t>(n) > message.size()) return false;
    message.resize(static_cast<std::size_t>(n));
    return true;
  }
}

std::chrono::seconds cpu_allowance(Clock::duration max_time) {
  const auto wall = max_time > max_time.zero() ? max_time : Clock::duration(untimed_run);
  return std::chrono::ceil<std::chrono::seconds>(wall) + 2 * hang_grace;
}

// The child: builds the PC, confines itself and answers run requests until
// the parent closes the channel. Never returns.
[[noreturn]] void serve(std::span<const std::uint8_t> image, const PcOptions& options,
                        const ChildLimits& limits, std::atomic<std::uint32_t>* where,
                        std::atomic<int>* denied_call) {
  std::unique_ptr<Pc> pc;
  try {
    pc = std::make_unique<Pc>(image, options);
  } catch (const std::invalid_argument& e) {
    send_message(channel_fd, child::encode(child::Refused{child::Refusal::bad_image, e.what()}));
    ::_exit(0);
  } catch (const std::exception& e) {
    send_message(channel_fd, child::encode(child::Refused{child::Refusal::failure, e.what()}));
    ::_exit(0);
  }
  pc->show_position(where);
  pc->printer().set_output([](std::string_view bytes) {
    if (!send_message(channel_fd, child::encode(child::Printed{std::string(bytes)}))) ::_exit(0);
  });
  const int dir_fd = ::open(options.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const Confinement confinement = confine_child(dir_fd, limits, denied_call);
  ::close(dir_fd);
  if (!send_message(channel_fd,
                    child::encode(child::Ready{confinement.layers, confinement.missing})))
    ::_exit(0);

  const child::Devices input{&pc->keyboard(), &pc->mouse(), &pc->printer()};
  std::vector<ServiceFunction> missing;
  DiskNotes notes;
  const child::Devices state{&pc->keyboard(), &pc->mouse(), &pc->printer(),
                             &pc->video(),    &missing,     &notes};
  std::vector<std::uint8_t> request;
  while (receive_message(channel_fd, request)) {
    try {
      const child::Run run = child::decode_run(request, input);
      limit_cpu_time(cpu_allowance(run.max_time));
      const Stop stop = pc->run(run.max_blocks, run.max_time);
      if (std::string rest = pc->printer().take_new(); !rest.empty()) {
        if (!send_message(channel_fd, child::encode(child::Printed{std::move(rest)}))) ::_exit(0);
      }
      missing = pc->missing_services();
      notes = pc->disk_notes();
      if (!send_message(channel_fd,
                        child::encode(child::Done{stop, pc->ended(), pc->crash_message()}, state)))
        ::_exit(0);
    } catch (const WireError&) {
      ::_exit(1);
    }
  }
  ::_exit(0);
}

// Sets up the child's descriptors: the channel as 3, what it writes on
// standard output and error into a pipe the parent reads after its death,
// nothing else inherited (the terminal least of all).
void arrange_descriptors(int channel, int stderr_pipe) {
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ::dup2(stderr_pipe, 1);
  ::dup2(stderr_pipe, 2);
  ::dup2(channel, channel_fd);
  ::close_range(channel_fd + 1, ~0U, 0);
  // A flood of messages must not block it once the pipe is full.
  ::fcntl(2, F_SETFL, ::fcntl(2, F_GETFL) | O_NONBLOCK);
}

std::string signal_name(int signo) {
  const char* abbrev = ::sigabbrev_np(signo);
  return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signo);
}

}  // namespace

struct PcChild::Shared {
  std::atomic<std::uint32_t> where;
  std::atomic<int> denied_call{-1};  // a system call the child's filter refused
};

namespace {

// Zero pages, resident only once written: the screen's, for the most part.
void* map_memory(std::size_t size, int sharing) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, sharing | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

}  // namespace

PcChild::PcChild(std::span<const std::uint8_t> image, const PcOptions& options, ChildLimits limits)
    : limits_(limits),
      shared_(new (map_memory(sizeof(Shared), MAP_SHARED)) Shared),
      memory_(static_cast<std::uint8_t*>(map_memory(video_memory, MAP_PRIVATE))),
      video_(memory_, options.mono, options.screen_attr),
      mouse_(options.mouse) {
  // No file grows past what the emulated disk can hold in any case.
  limits_.file_size = std::max(limits_.file_size, std::uint64_t{options.disk_space});
  limits_.read_only = limits_.read_only || options.read_only;
  shared_->where.store(std::uint32_t{program_segment} << 16 | start_ip);
  int sockets[2];
  int pipe_fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
    throw std::runtime_error(std::string("cannot start the CPU engine: ") + std::strerror(errno));
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    throw std::runtime_error(std::string("cannot start the CPU engine: ") + std::strerror(errno));
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Its own process group, so that the terminal's signals reach the
    // parent alone; and gone when the parent is.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails instead
    ::signal(SIGPIPE, SIG_IGN);
    // Unicorn asks for huge pages for its gigabyte of translated code: the
    // first block it writes would make 2 MiB resident, and zero them.
    ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    arrange_descriptors(sockets[1], pipe_fds[1]);
    serve(image, options, limits_, &shared_->where, &shared_->denied_call);
  }
  const int fork_error = errno;
  ::close(sockets[1]);
  ::close(pipe_fds[1]);
  channel_ = sockets[0];
  child_stderr_ = pipe_fds[0];
  try {
    if (pid_ < 0) {
      dead_ = true;
      throw std::runtime_error(std::string("cannot start the CPU engine: ") +
                               std::strerror(fork_error));
    }
    handshake();
  } catch (...) {
    shut();
    throw;
  }
}

void PcChild::handshake() {
  std::vector<std::uint8_t> message;
  if (!receive(message, std::chrono::seconds(30))) throw std::runtime_error(crash_message_);
  try {
    if (child::kind_of(message) == child::Kind::refused) {
      const child::Refused refused = child::decode_refused(message);
      if (refused.why == child::Refusal::bad_image) throw std::invalid_argument(refused.reason);
      throw std::runtime_error(refused.reason);
    }
    const child::Ready ready = child::decode_ready(message);
    confinement_ = ready.confinement;
    missing_layers_ = ready.missing;
  } catch (const WireError& e) {
    bury(std::string("the CPU engine did not start (") + e.what() + ")");
    throw std::runtime_error(crash_message_);
  }
}

PcChild::~PcChild() { shut(); }

void PcChild::let_go() {
  // Between runs the child waits for the next request: killed there, it
  // makes no call more.
  if (pid_ > 0 && !dead_) ::kill(pid_, SIGKILL);
  dead_ = true;
}

void PcChild::shut() {
  processor_.release();
  if (pid_ > 0 && !dead_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (channel_ >= 0) ::close(channel_);
  if (child_stderr_ >= 0) ::close(child_stderr_);
  channel_ = child_stderr_ = -1;
  dead_ = true;
  if (shared_) {
    shared_->~Shared();
    ::munmap(shared_, sizeof(Shared));
    shared_ = nullptr;
  }
  if (memory_) {
    ::munmap(memory_, video_memory);
    memory_ = nullptr;
  }
}

Stop PcChild::run(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time) {
  if (ended_) return Stop::ended;
  if (dead_ || !crash_message_.empty()) return Stop::crashed;
  processor_.join(pid_);
  const Stop stop = exchange(max_blocks, max_time);
  // Idle and slice stops go straight on to the next run; the others to a
  // wait for the terminal or the end.
  if (stop != Stop::idle && stop != Stop::slice) processor_.release();
  return stop;
}

Stop PcChild::exchange(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time) {
  const child::Devices input{&keyboard_, &mouse_, &printer_};
  if (!send_message(channel_, child::encode(child::Run{max_blocks, max_time}, input))) {
    bury("");
    return Stop::crashed;
  }
  const auto patience =
      (max_time > max_time.zero() ? max_time : Clock::duration(untimed_run)) + hang_grace;
  std::vector<std::uint8_t> message;
  if (!receive(message, patience)) return Stop::crashed;
  try {
    const child::Done done = child::decode_done(
        message, {&keyboard_, &mouse_, &printer_, &video_, &missing_, &disk_notes_});
    ended_ = done.ended;
    crash_message_ = visible_text(done.crash_message);
    return done.stop;
  } catch (const WireError& e) {
    bury(std::string("the emulated CPU answered nonsense (") + e.what() + ")");
    return Stop::crashed;
  }
}

bool PcChild::receive(std::vector<std::uint8_t>& message, Clock::duration patience) {
  const auto deadline = Clock::now() + patience;
  // The watch keeps its own clock: a child that keeps sending printed
  // bytes is watched as one that sends nothing.
  auto next_watch = Clock::now() + watch_interval;
  for (;;) {
    if (Clock::now() >= next_watch) {
      next_watch = Clock::now() + watch_interval;
      if (!within_bounds(deadline, patience)) return false;
    }
    pollfd fd{channel_, POLLIN, 0};
    const int ready_count = ::poll(&fd, 1, static_cast<int>(watch_interval.count()));
    if (ready_count < 0 && errno != EINTR) {
      bury("");
      return false;
    }
    if (ready_count > 0) {
      if (!receive_message(channel_, message)) {
        bury("");
        return false;
      }
      try {
        if (child::kind_of(message) == child::Kind::printed) {
          printer_.take(child::decode_printed(message).bytes);
          continue;
        }
      } catch (const WireError& e) {
        bury(std::string("the emulated CPU answered nonsense (") + e.what() + ")");
        return false;
      }
      return true;
    }
  }
}

bool PcChild::within_bounds(Clock::time_point deadline, Clock::duration patience) {
  if (std::FILE* statm = std::fopen(("/proc/" + std::to_string(pid_) + "/statm").c_str(), "r")) {
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
    std::fclose(statm);
    const auto bytes =
        std::uint64_t{resident} * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (read && bytes > limits_.memory) {
      bury("the copy made the emulated CPU use more than " + std::to_string(limits_.memory >> 20) +
           " MiB");
      return false;
    }
  }
  if (Clock::now() >= deadline) {
    bury("the copy hung the emulated CPU: no answer " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(patience).count()) +
         " s into a run");
    return false;
  }
  return true;
}

void PcChild::bury(const std::string& cause) {
  if (dead_) return;
  dead_ = true;
  if (!cause.empty()) ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // What the engine said as it died, such as Unicorn's "tcg fatal error".
  std::string said;
  char buffer[512];
  ::fcntl(child_stderr_, F_SETFL, O_NONBLOCK);
  const ssize_t n = ::read(child_stderr_, buffer, sizeof buffer);
  if (n > 0) said.assign(buffer, static_cast<std::size_t>(n));
  if (const auto eol = said.find('\n'); eol != std::string::npos) said.resize(eol);
  std::string what;
  if (!cause.empty()) {
    what = cause;
  } else if (WIFSIGNALED(status)) {
    what = "the copy crashed the emulated CPU: " + signal_name(WTERMSIG(status));
  } else if (const int call = shared_->denied_call.load();
             WEXITSTATUS(status) == denied_call_status && call >= 0) {
    what = "the copy made the emulated CPU call " + system_call_name(call) +
           ", which its sandbox does not allow";
  } else {
    what = "the copy's emulated CPU stopped with status " + std::to_string(WEXITSTATUS(status));
  }
  crash_message_ = what + " at " + position();
  if (!said.empty()) crash_message_ += " (" + visible_text(said) + ")";
}

std::string PcChild::position() const {
  const std::uint32_t where = shared_->where.load();
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", where >> 16, where & 0xFFFF);
  return text;
}

bool PcChild::ended() const { return ended_; }
const std::string& PcChild::crash_message() const { return crash_message_; }
Video& PcChild::video() { return video_; }
const Video& PcChild::video() const { return video_; }
Keyboard& PcChild::keyboard() { return keyboard_; }
Mouse& PcChild::mouse() { return mouse_; }
Printer& PcChild::printer() { return printer_; }

const std::vector<ServiceFunction>& PcChild::missing_services() const { return missing_; }

const DiskNotes& PcChild::disk_notes() const { return disk_notes_; }

const std::string& PcChild::confinement() const { return confinement_; }

const std::string& PcChild::missing_layers() const { return missing_layers_; }

}  // namespace mirald
